#!/bin/sh
# Makes the test CA tree used by the certificate tests and the loopback interop into directory $1.
# Every key is made fresh here; none belongs to a real site.
set -eu
d=$1
mkdir -p "$d"
cd "$d"
# Test programs run in parallel share the directory: one makes it, the others wait for it.
exec 9>"$d/.lock"
flock 9
[ -f done ] && exit 0
o() { openssl "$@" 2>/dev/null; }
key() {  # name kind
    case $2 in
        rsa) o genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:2048 -out "$1.key" ;;
        rsa1024) o genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:1024 -out "$1.key" ;;
        p256) o genpkey -algorithm EC -pkeyopt ec_paramgen_curve:P-256 -out "$1.key" ;;
        p384) o genpkey -algorithm EC -pkeyopt ec_paramgen_curve:P-384 -out "$1.key" ;;
        k256) o genpkey -algorithm EC -pkeyopt ec_paramgen_curve:secp256k1 -out "$1.key" ;;
    esac
}
root() {  # name kind cn [ext]
    key "$1" "$2"
    printf '[x]\nbasicConstraints=critical,CA:TRUE\nkeyUsage=critical,keyCertSign,cRLSign\nsubjectKeyIdentifier=hash\n%s\n' "${4:-}" > "$1.ext"
    o req -x509 -new -key "$1.key" -subj "/O=Tamrel Test/CN=$3" -days 3650 -sha256 -extensions x -config "$1.ext" -out "$1.pem"
}
# sign name kind cn issuer "ext lines" [digest] [extra x509 options]
sign() {
    key "$1" "$2"
    o req -new -key "$1.key" -subj "/O=Tamrel Test/CN=$3" -out "$1.csr"
    printf '[x]\n%b\n' "$5" > "$1.ext"
    o x509 -req -in "$1.csr" -CA "$4.pem" -CAkey "$4.key" -set_serial "0x$(od -An -N8 -tx1 /dev/urandom | tr -d ' \n')" \
        -days "${8:-825}" -"${6:-sha256}" ${7:-} -extfile "$1.ext" -extensions x -out "$1.pem"
}
LEAF='basicConstraints=CA:FALSE\nkeyUsage=critical,digitalSignature,keyEncipherment\nextendedKeyUsage=serverAuth\nsubjectAltName=DNS:localhost,DNS:*.test.example,IP:127.0.0.1,IP:::1'
INTER='basicConstraints=critical,CA:TRUE\nkeyUsage=critical,keyCertSign,cRLSign'
root root rsa "Test Root"
root root2 rsa "Other Root"
root rootec p384 "Test Root EC"
sign leaf_rsa rsa localhost root "$LEAF"
sign leaf_p256 p256 localhost root "$LEAF"
sign leaf_p384 p384 localhost rootec "$LEAF" sha384
sign inter rsa "Test Intermediate" root "$INTER"
sign leaf_inter p256 localhost inter "$LEAF"
sign inter2 p256 "Test Intermediate 2" inter "$INTER"
sign leaf_inter2 rsa localhost inter2 "$LEAF"
sign inter_noca rsa "Not A CA" root 'basicConstraints=CA:FALSE'
sign leaf_noca p256 localhost inter_noca "$LEAF"
sign inter_nobc rsa "No Basic" root 'keyUsage=keyCertSign'
sign leaf_nobc p256 localhost inter_nobc "$LEAF"
sign inter_pl0 rsa "Path Zero" root 'basicConstraints=critical,CA:TRUE,pathlen:0'
sign inter_pl0b p256 "Below Path Zero" inter_pl0 "$INTER"
sign leaf_pl0 p256 localhost inter_pl0b "$LEAF"
sign leaf_pl0ok p256 localhost inter_pl0 "$LEAF"
sign inter_ku rsa "No CertSign" root 'basicConstraints=critical,CA:TRUE\nkeyUsage=critical,digitalSignature'
sign leaf_ku p256 localhost inter_ku "$LEAF"
sign inter_eku rsa "Client Only CA" root "$INTER\nextendedKeyUsage=clientAuth"
sign leaf_ieku p256 localhost inter_eku "$LEAF"
sign leaf_eku p256 localhost root 'subjectAltName=DNS:localhost\nextendedKeyUsage=clientAuth'
sign inter_nc rsa "Constrained" root "$INTER\nnameConstraints=critical,permitted;DNS:allowed.example"
sign leaf_nc_in p256 www.allowed.example inter_nc 'subjectAltName=DNS:www.allowed.example'
sign leaf_nc_out p256 evil.example inter_nc 'subjectAltName=DNS:evil.example'
sign leaf_sha1 rsa localhost root "$LEAF" sha1
sign leaf_1024 rsa1024 localhost root "$LEAF"
sign leaf_pss rsa localhost root "$LEAF" sha256 '-sigopt rsa_padding_mode:pss -sigopt rsa_pss_saltlen:32'
sign leaf_pss384 rsa localhost root "$LEAF" sha384 '-sigopt rsa_padding_mode:pss -sigopt rsa_pss_saltlen:48'
sign leaf_other rsa localhost root2 "$LEAF"
sign leaf_cn rsa localhost root 'basicConstraints=CA:FALSE'
sign leaf_sha512ec p256 localhost rootec "$LEAF" sha512
sign leaf_k256 k256 localhost root "$LEAF"
sign leaf_crit p256 localhost root 'subjectAltName=DNS:localhost\n1.2.3.4=critical,ASN1:NULL'
sign leaf_noncrit p256 localhost root 'subjectAltName=DNS:localhost\n1.2.3.4=ASN1:NULL'
key leaf_twocn p256
o req -new -key leaf_twocn.key -subj "/CN=first.example/CN=second.example" -out leaf_twocn.csr
printf '[x]\nbasicConstraints=CA:FALSE\n' > leaf_twocn.ext
o x509 -req -in leaf_twocn.csr -CA root.pem -CAkey root.key -set_serial 7 -days 30 -sha256 -extfile leaf_twocn.ext -extensions x -out leaf_twocn.pem
# A second root of the same name as "Test Root" with another key, stored first.
key rootdup rsa
printf '[x]\nbasicConstraints=critical,CA:TRUE\n' > rootdup.ext
o req -x509 -new -key rootdup.key -subj "/O=Tamrel Test/CN=Test Root" -days 3650 -extensions x -config rootdup.ext -out rootdup.pem
for f in *.pem; do o x509 -in "$f" -outform DER -out "${f%.pem}.der"; done
cat inter.pem root.pem > chain_inter.pem
touch done
