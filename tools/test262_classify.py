#!/usr/bin/env python3
"""Writes the runtime expectations of test262 from a runner log.

    test262_runner --tier=tree,bc test > run.log
    tools/test262_classify.py run.log tests/js/test262_runtime_expect.txt

Every FAIL line of the log becomes an entry. A test already listed keeps its reason; a test the
parse phase lists takes the parse phase's reason; otherwise the first rule below whose path and
message patterns match gives the reason. Each rule was made by reading tests of its group. A
failure no rule covers is entered as a fault with its message, to be read and mended (or given a
rule). Entries of tests that now pass or are skipped are dropped. With --faults-again, listed
faults are matched against the rules again, so that a new rule can take them over (a fault no rule
matches keeps its reason).
"""
import re
import sys

HERE = __file__.rsplit('/', 2)[0]
PARSE_EXPECT = HERE + '/tests/js/test262_expect.txt'
ROOT = HERE + '/../shared/testdata/test262/test/'


HEAD = """# test262 tests (paths below test/) that fail the runtime phase (test262_runner without
# --parse-only, every tier), with the reason. One per line: the path, two spaces, the reason,
# which begins with its kind:
#   deliberate: the engine differs on purpose (the reason says how it behaves instead);
#   not built: a feature that is not built yet (the entry leaves when it lands);
#   fault: a fault of ours, not yet mended (the reason is the failure);
#   suite: a defect of the suite's own files.
# An unlisted failure, a listed test that passes or is skipped, and a test whose result differs
# between the tiers fail the run. Regenerate with (the reasons listed here are kept)
#   test262_runner --tier=tree,bc test > run.log; tools/test262_classify.py run.log THIS_FILE
"""

# (path pattern, message pattern, reason[, feature]); patterns are searched, the first match wins; a
# rule with a feature matches only tests whose front matter lists it, and one whose fourth item is
# "src:PATTERN" only tests whose text the pattern finds.
RULES = [
    # What the engine leaves out or does differently on purpose.
    (r'^built-ins/(?:TypedArray|TypedArrayConstructors|DataView|ArrayBuffer)/', r'',
     'deliberate: no BigInt64Array or BigUint64Array and no DataView BigInt methods', 'BigInt'),
    (r'', r'(?:BigInt|BigUint)64Array is not defined|(?:get|set)Big(?:Int|Uint)64 is not a function',
     'deliberate: no BigInt64Array or BigUint64Array and no DataView BigInt methods'),
    (r'^built-ins/(?:TypedArray|TypedArrayConstructors)/', r'is not iterable .*makeArrayLike',
     'deliberate: typed-array constructors and from take iterables only, not array-likes'),
    (r'^built-ins/(?:TypedArray|TypedArrayConstructors)/', r"of undefined or null +\(Basis prototype\)|"
     r"Cannot convert undefined or null to obj",
     'deliberate: there is no %TypedArray% constructor; its prototype is reached only through a typed array'),
    (r'^built-ins/(?:TypedArray|TypedArrayConstructors)/', r'Object\.definePropert(?:y|ies) on a non o|'
     r'Cannot set a property of undefined o',
     'deliberate: there is no %TypedArray% constructor; its prototype is reached only through a typed array',
     r'src:\bTypedArray\.prototype\b'),
    (r'^built-ins/TypedArrayConstructors/internals/', r'',
     'deliberate: a typed array is an ordinary object whose array-index reads and writes go to its elements: '
     'defineProperty, getOwnPropertyDescriptor, has, delete, ownKeys and Reflect.set with a receiver see only '
     'its ordinary properties, and keys that are not array indices ("-0", "1.1", "-1") are ordinary properties'),
    (r'^built-ins/TypedArray/', r'(?:reduceRight|with|findLast|findLastIndex|toSorted|toReversed|entries|keys|values|'
     r'toLocaleString) is not a function',
     'deliberate: the typed-array prototype leaves out entries, keys, values, the iterator, reduceRight, findLast, '
     'findLastIndex, with, toSorted, toReversed and toLocaleString'),
    (r'', r'name descriptor value should be get ',
     'deliberate: accessor functions of the built-ins are named without the "get " prefix'),
    (r'^built-ins/RegExp/property-escapes/', r'does not compile',
     'deliberate: \\p{} knows the general categories by their short names, Letter, Alphabetic and a few binary '
     'properties; long names, General_Category=, gc=, Script=, sc=, Script_Extensions= and other properties '
     'are refused'),
    (r'', r'should not be evaluated., but parse SyntaxError was expected',
     'deliberate: a pattern is compiled when its literal is evaluated, so an invalid pattern throws its '
     'SyntaxError at run time, not as an early error', 'regexp-unicode-property-escapes'),
    (r'^(?:annexB/)?(?:built-ins/RegExp|language/literals/regexp)/', r'should not be evaluated., but parse '
     r'SyntaxError was expected',
     'deliberate: a pattern is compiled when its literal is evaluated, so an invalid pattern throws its '
     'SyntaxError at run time, not as an early error'),
    (r'', r'', 'deliberate: the v flag parses a class as the u flag does: no nested classes, set operations or '
     'string alternatives', 'regexp-v-flag'),
    (r'', r'', 'deliberate: a lookbehind matches its body forwards from earlier positions, shortest first',
     'regexp-lookbehind'),
    (r'', r'', 'deliberate: group names keep their escapes undecoded, and a repeated name refers to the first group '
     'of that name', 'regexp-duplicate-named-groups'),
    (r'', r'', 'deliberate: the built-ins use no species constructor', 'Symbol.species'),
    (r'^built-ins/Promise/', r'',
     'deliberate: no subclassing and no species: the constructor and statics never consult new.target or this, '
     'the combinators never read a resolve property of this or the then of a promise element, and finally does '
     'not wait for the promise its callback returns'),
    (r'^built-ins/Date/(?:TimeClip_negative_zero|prototype/getTime/this-value-valid-date)\.js$', r'',
     'deliberate: TimeClip keeps -0'),
    (r'^built-ins/Date/UTC/no-arg\.js$', r'', 'deliberate: Date.UTC() without arguments is the time of 1900-01-01'),
    (r'^built-ins/Date/(?:parse/)?year-zero\.js$', r'', 'deliberate: the expanded year -000000 is taken as year 0'),
    (r'^annexB/built-ins/Date/prototype/toGMTString/value\.js$', r'',
     'deliberate: toGMTString is a function of its own, not the toUTCString function'),
    (r'^built-ins/BigInt/as(?:Int|Uint)N/', r'not a BigInt|Expected a TypeError|Expected SameValue',
     'deliberate: asIntN and asUintN take only a BigInt as their second argument (no ToBigInt)'),
    (r'^built-ins/BigInt/as(?:Int|Uint)N/bits-toindex-errors\.js$', r'',
     'deliberate: the width is read with ToLength, so a negative width throws no RangeError'),
    (r'', r'createRealm', 'deliberate: the test host has one realm per test ($262.createRealm throws its TypeError)'),
    (r'', r'yield in this position is not supporte|yield or await in this position is not supporte',
     'not built: the resumable evaluator refuses yield and await in the positions it does not keep '
     '(a delete operand, an assignment target that is no member or pattern, a catch parameter) (TypeError)'),
    (r'/cptn-|completion', r'Expected SameValue|bad completion|__evaluated',
     'deliberate: a statement list\'s completion value is the last statement value that is not undefined: '
     'an undefined value never replaces it, and an if, loop, switch or try that gives none leaves the value '
     'before it'),
    (r'derived-class-return-override|^built-ins/Function/internals/Construct/derived-return-val\.js$',
     r'Expected a TypeError',
     'deliberate: [[Construct]] answers this when a derived constructor returns a primitive (no TypeError)'),
    (r'^language/statements/class/(?:definition/(?:constructable-but-no-prototype|prototype-setter)|'
     r'subclass/builtin-objects/Proxy/no-prototype-throws)\.js$', r'',
     'deliberate: a parent whose prototype property is no object gives the class a null prototype parent '
     '(no TypeError)'),
    (r'^language/statements/class/subclass/class-definition-null-proto-super\.js$', r'',
     'deliberate: super() calls the parent as it stands; for a class that extends null that is '
     'Function.prototype, which answers undefined (no TypeError)'),
    (r'^language/expressions/super/prop-(?:dot|expr)-(?:cls|obj)-null-proto\.js$', r'',
     'deliberate: super.x in a method whose home object has no prototype answers undefined (no TypeError)'),
    (r'^language/expressions/in/S11\.8\.7_A1\.js$', r'',
     'deliberate: a string statement followed by a line break is a directive even where the next line goes on '
     'with the expression (here "in"), so such an eval text is a SyntaxError'),
    (r'^language/expressions/super/prop-expr-obj-unresolvable\\.js$|object|obj-|/super/',
     r"'super' outside of a method|ReferenceError",
     'deliberate: functions made by an object literal have no home object, so super property access in them '
     'throws a TypeError'),
    (r'^language/expressions/(?:compound|logical)-assignment/(?:S11\.13\.2_A7|lgcl-\w+-assignment-operator-lhs-before-rhs)',
     r'Expected a TypeError but got a Test262Error|Expected a DummyError',
     'deliberate: a compound or logical assignment to a member converts a computed key before it reads the '
     'old value, so a null or undefined base throws only after the conversion'),
    (r'(?:super-must-be-called|NativeError/\w+-super|constructor-return-undefined-throws|'
     r'constructor-this-tdz-during-initializers|fields-run-once-on-double-super|'
     r'lexical-super-call-from-within-constructor)\.js$', r'ReferenceError',
     'deliberate: a derived constructor\'s this is the object [[Construct]] made before its body runs, so it is '
     'usable before super(), super() may run twice, and a constructor that never calls super() answers it '
     '(no ReferenceError)'),
    (r'^language/(?:directive-prologue/10\.1\.1-|.*eval-var-scope-syntax-err|.*scope-[\w-]*body-lex-distinc|'
     r'expressions/call/eval-strictness-inherit-strict|expressions/import\.meta/not-accessible-from-direct-eval|'
     r'literals/numeric/7\.8\.3-3gs|statements/function/13\.1-2-s|'
     r'statements/try/catch-parameter-boundnames-restriction-\w+-eval-throws|statements/variable/12\.2\.1-)',
     r'Expected a SyntaxError',
     'deliberate: eval runs its text as a global script like an indirect eval, so it neither inherits its '
     'caller\'s strictness nor meets its caller\'s bindings'),
    (r'^language/directive-prologue/14\.1-[45]-s\.js$', r'',
     'deliberate: a directive is compared after its escapes are processed, so a "use strict" written with an escape or a line continuation counts as one'),
    (r'^language/expressions/tagged-template/(?:cache-|template-object-template-map)', r'',
     'deliberate: every evaluation of a tagged template makes new strings and raw arrays; there is no per-site template cache'),
    (r'/scope-[\w-]*paramsbody-var-open\.js$', r'«"inside"», «"outside"»',
     'deliberate: parameters and the body\'s var declarations share the function environment, so a closure '
     'made in a parameter default sees the body\'s var of the same name'),
    (r'^language/statements/for-of/(?:float(?:32|64)|u?int(?:8|16|32))(?:clamped)?array', r'is not iterable',
     'deliberate: the typed-array prototype leaves out entries, keys, values, the iterator, reduceRight, findLast, '
     'findLastIndex, with, toSorted, toReversed and toLocaleString'),
    (r'^language/(?:expressions|statements)/class/elements/.*indirect-eval-err-contains-newtarget', r'',
     'deliberate: new.target is accepted in an arrow body wherever the arrow stands, top level included'),
    (r'^language/(?:expressions|statements)/class/elements/.*direct-eval|^language/expressions/super/.*-from-eval\.js$',
     r'', 'deliberate: eval parses and runs its text as a global script like an indirect eval, so super, '
     'new.target, arguments and the private names of its caller are errors there'),
    (r'^language/expressions/(?:compound-)?assignment/S11\.13\.[12]_A6', r'eval|innerX',
     'deliberate: eval runs its text at global scope like an indirect eval, so it sees no local binding, '
     'parameter scope or new.target of its caller'),
    (r'-fn-name-cover\.js$', r'',
     'fault: an anonymous function inside a comma expression takes the binding\'s name (names are given '
     'by the value made, not by the initializer\'s form)'),
    (r'-fn-name-class\.js$', r'', 'fault: an anonymous class in a default value is not given the binding\'s name'),
    (r'^language/eval-code/direct/', r'',
     'deliberate: eval runs its text at global scope like an indirect eval, so it sees no local binding, '
     'parameter scope or new.target of its caller'),
    (r'^annexB/language/(?:eval-code|function-code|global-code|statements)/', r'',
     'deliberate: a function declared in a block is bound only in that block; no var binding is made for it '
     'in the enclosing function or script (ECMA-262 B.3.3 is not followed)'),
    (r'', r'\$262\.evalScript needs eval|evalScript is not a function',
     'deliberate: the test host\'s $262.evalScript throws its TypeError'),
]


def source_of(key, cache={}):
    if key not in cache:
        try:
            cache[key] = open(ROOT + key, encoding='utf-8', errors='replace').read()
        except OSError:
            cache[key] = ''
    return cache[key]


def rule_holds(extra, key):
    if extra is None:
        return True
    if extra.startswith('src:'):
        return re.search(extra[4:], source_of(key)) is not None
    return extra in features_of(key)


def features_of(key, cache={}):
    if key not in cache:
        text = source_of(key)[:6000]
        m = re.search(r'features:\s*\[([^\]]*)\]', text)
        if m:
            cache[key] = {x.strip() for x in m.group(1).split(',')}
        else:
            m = re.search(r'features:\s*\n((?:\s+-\s*.*\n)+)', text)
            cache[key] = set(re.findall(r'-\s*(\S+)', m.group(1))) if m else set()
    return cache[key]


def read_list(path):
    out = {}
    try:
        with open(path, encoding='utf-8') as f:
            for line in f:
                if not line.strip() or line.startswith('#'):
                    continue
                key, _, reason = line.rstrip('\n').partition('  ')
                out[key] = reason.strip()
    except FileNotFoundError:
        pass
    return out


def head_of(path):
    lines = []
    try:
        with open(path, encoding='utf-8') as f:
            for line in f:
                if line.startswith('#') or not line.strip():
                    lines.append(line)
                else:
                    break
    except FileNotFoundError:
        pass
    return ''.join(lines)


def clean(msg):
    msg = re.sub(r'^(sloppy|strict|module|raw): ', '', msg)
    msg = re.sub(r'\s+', ' ', msg).strip()
    return msg[:160]


def main():
    args = [a for a in sys.argv[1:] if a != '--faults-again']
    again = len(args) != len(sys.argv) - 1
    log, out_path = args[0], args[1]
    old = read_list(out_path)
    parse = read_list(PARSE_EXPECT)
    rules = [(re.compile(r[0]), re.compile(r[1]), r[2], r[3] if len(r) > 3 else None) for r in RULES]
    entries = {}
    for line in open(log, encoding='utf-8', errors='replace'):
        if not line.startswith('FAIL '):
            continue
        key, _, msg = line[5:].rstrip('\n').partition(': ')
        if key in old and not (again and old[key].startswith('fault:')):
            entries[key] = old[key]
            continue
        if key in parse:
            entries[key] = parse[key]
            continue
        for p, m, reason, feature in rules:
            if p.search(key) and m.search(msg) and rule_holds(feature, key):
                entries[key] = reason
                break
        else:
            entries[key] = old[key] if key in old else 'fault: ' + clean(msg)
    head = head_of(out_path) or HEAD
    with open(out_path, 'w', encoding='utf-8') as f:
        f.write(head)
        for key in sorted(entries):
            f.write(f'{key}  {entries[key]}\n')
    kinds = {}
    for r in entries.values():
        k = r.split(':')[0]
        kinds[k] = kinds.get(k, 0) + 1
    print(len(entries), 'entries:', ', '.join(f'{v} {k}' for k, v in sorted(kinds.items())))


if __name__ == '__main__':
    main()
