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
    (r'^built-ins/TypedArray/prototype/(?:toLocaleString|with|findLast|findLastIndex|reduceRight)/', r'',
     'deliberate: the typed-array prototype leaves out entries, keys, values, the iterator, reduceRight, findLast, '
     'findLastIndex, with, toSorted, toReversed and toLocaleString'),
    (r'^built-ins/(?:TypedArray|TypedArrayConstructors)/', r'of undefined or null +\(Basis TypedArrayPrototype\)',
     'deliberate: there is no %TypedArray% constructor; its prototype is reached only through a typed array'),
    (r'^built-ins/TypedArray/(?:invoked|name|prototype)\.js$|^built-ins/TypedArray/(?:from|of)/(?:prop-desc|'
     r'not-a-constructor|arylk-to-length-error|iter-[a-z-]+-error)\.js$|^built-ins/TypedArrayConstructors/(?:[A-Za-z0-9]+/'
     r'prototype/proto|prototype/Symbol\.toStringTag/inherited|(?:from|of)/inherited)\.js$', r'',
     'deliberate: there is no %TypedArray% constructor; its prototype is reached only through a typed array'),
    (r'^built-ins/TypedArray(?:Constructors)?/(?:from|of)/(?:custom-ctor[a-z-]*|new-instance-using-custom-ctor|'
     r'this-is-not-constructor|invoked-as-func|[a-z-]+-mapper-detaches-result)\.js$', r'',
     'deliberate: from and of never call their receiver: an object whose NativeId is a typed-array constructor\'s '
     'picks that kind, any other receiver gives a Uint8Array'),
    (r'^built-ins/TypedArrayConstructors/from/(?:mapfn-is-not-callable|mapfn-this-with-thisarg)\.js$', r'',
     'deliberate: from ignores a mapFn that is not callable and takes no thisArg'),
    (r'^built-ins/TypedArrayConstructors/(?:ctors/object-arg/(?:throws-from-property|length-throws|'
     r'throws-setting-obj-[a-z-]+|length-excessive-throws|iterator-is-null-as-array-like|new-instance-extensibility|'
     r'returns)|from/(?:arylk-get-length-error|arylk-to-length-error|property-abrupt-completion|'
     r'new-instance-from-ordinary-object|mapfn-abrupt-completion))\.js$', r'',
     'deliberate: typed-array constructors and from take iterables only, not array-likes'),
    (r'^built-ins/(?:TypedArrayConstructors/ctors/[a-z-]+|DataView)/custom-proto-|'
     r'^built-ins/TypedArrayConstructors/ctors/[a-z-]+/use-custom-proto-if-object\.js$', r'',
     'deliberate: no subclassing: ArrayBuffer, DataView and the typed-array constructors take their prototype from '
     'the realm and never read new.target\'s "prototype"'),
    (r'^built-ins/TypedArray/prototype/[A-Za-z]+/speciesctor-get-ctor|'
     r'^built-ins/ArrayBuffer/prototype/slice/species-', r'', 'deliberate: the built-ins use no species constructor'),
    (r'^built-ins/ArrayBuffer/isView/', r'is not iterable .*makeArrayLike',
     'deliberate: typed-array constructors and from take iterables only, not array-likes'),
    (r'^built-ins/ArrayBuffer/(?:prototype-from-newtarget|data-allocation-after-object-creation)\.js$', r'',
     'deliberate: no subclassing: ArrayBuffer, DataView and the typed-array constructors take their prototype from '
     'the realm and never read new.target\'s "prototype"'),
    (r'^built-ins/ArrayBuffer/negative-length-throws\.js$', r'',
     'deliberate: typed-array lengths and offsets are read with ToLength, so a negative one counts as 0 and throws '
     'no RangeError'),
    (r'^built-ins/TypedArray/prototype/set/[a-z-]+-negative-integer-offset-throws\.js$|'
     r'^built-ins/TypedArrayConstructors/ctors/(?:buffer-arg/(?:byteoffset-is-negative-throws|defined-negative-length)|'
     r'length-arg/is-negative-integer-throws-rangeerror)\.js$', r'',
     'deliberate: typed-array lengths and offsets are read with ToLength, so a negative one counts as 0 and throws '
     'no RangeError'),
    (r'^built-ins/TypedArray/prototype/', r'', 'deliberate: the typed-array methods and getters never test the '
     'buffer\'s detached state: a detached view keeps its length, reads undefined and writes nothing',
     r'src:\$DETACHBUFFER'),
    (r'^built-ins/TypedArray/prototype/fill/fill-values-conversion-once\.js$', r'',
     'deliberate: fill converts its value at every store, so an object\'s valueOf runs once per element'),
    (r'^built-ins/TypedArray/prototype/(?:includes|indexOf|lastIndexOf)/length-zero-', r'',
     'deliberate: includes, indexOf and lastIndexOf convert fromIndex before they look at the length'),
    (r'^built-ins/TypedArray/prototype/lastIndexOf/tointeger-fromindex\.js$', r'',
     'deliberate: lastIndexOf takes a fromIndex passed as undefined as absent (the last index), not as 0'),
    (r'^built-ins/TypedArray/prototype/sort/comparefn-nonfunction-call-throws\.js$', r'',
     'deliberate: sort takes a comparator that is not callable as absent and sorts numerically'),
    (r'^built-ins/DataView/prototype/(?:get|set)Big(?:Int|Uint)64/', r'',
     'deliberate: no BigInt64Array or BigUint64Array and no DataView BigInt methods'),
    (r'^built-ins/DataView/(?:prototype/[A-Za-z0-9]+/)?(?:negative-byte(?:offset|length)-throws|'
     r'index-check-before-value-conversion|detached-buffer-after-toindex-byteoffset)\.js$', r'',
     'deliberate: DataView offsets, lengths and indices are read with ToLength, so a negative one counts as 0 and '
     'throws no RangeError, and get and set test the detached buffer before the index range'),
    (r'^built-ins/DataView/prototype/set[A-Za-z0-9]+/(?:range-check-after-value-conversion|'
     r'detached-buffer-after-number-value)\.js$', r'',
     'deliberate: a DataView set converts its value only after the detached and range tests, so a set that throws '
     'for the buffer or the index never converts the value'),
    (r'^built-ins/DataView/(?:detached-buffer|prototype/byte(?:Length|Offset)/(?:instance-has-)?detached-buffer)\.js$',
     r'', 'deliberate: the DataView constructor and its byteLength and byteOffset getters do not test the buffer\'s '
     'detached state; only get and set throw for a detached buffer'),
    (r'^built-ins/WeakMap/prototype/getOrInsert(?:Computed)?/', r'',
     'deliberate: WeakMap has no getOrInsert or getOrInsertComputed (Map has both)'),
    # RegExp and the String pattern methods.
    (r'^built-ins/RegExp/prototype/(?:dotAll|hasIndices)/name\.js$', r'',
     'deliberate: accessor functions of the built-ins are named without the "get " prefix'),
    (r'^built-ins/RegExp/prototype/Symbol\.(?:match|replace|split|matchAll)/(?:get-flags-err|flags-tostring-error|'
     r'get-global-err|get-unicode-error|coerce-flags-err|this-get-flags(?:-throws)?|this-tostring-flags|'
     r'coerce-global|coerce-unicode|builtin-success-g-set-lastindex)\.js$', r'',
     'deliberate: the RegExp protocol methods take the flags of a RegExp object from its stored flags word; '
     '"flags", "global" and "unicode" are read only from other objects'),
    (r'^built-ins/RegExp/prototype/flags/(?:coercion-[A-Za-z]+|get-order)\.js$', r'',
     'deliberate: the flags getter is not generic: on an object that is not a RegExp it throws instead of reading '
     'the flag properties'),
    (r'^built-ins/RegExp/prototype/Symbol\.(?:split/species-|matchAll/(?:isregexp-|regexpcreate-this-throws))', r'',
     'deliberate: split and matchAll build their matcher from the stored source and flags; no species '
     'constructor, "constructor" or "flags" is read'),
    (r'^built-ins/RegExp/prototype/Symbol\.replace/g-pos-decrement\.js$', r'',
     'deliberate: a replace match that begins before the end of the previous one is still replaced, at the '
     'previous end'),
    (r'^built-ins/RegExp/prototype/Symbol\.replace/result-(?:coerce|get)-capture-err\.js$', r'',
     'deliberate: replace with a template reads and converts only the captures the template names'),
    (r'^built-ins/RegExp/prototype/Symbol\.search/lastindex-no-restore\.js$', r'',
     'deliberate: search always writes lastIndex 0 before and the previous value after the exec, also when they '
     'are the same value'),
    (r'^built-ins/RegExp/prototype/exec/success-lastindex-access\.js$', r'',
     'deliberate: a non-global, non-sticky exec neither reads nor writes lastIndex'),
    (r'^built-ins/RegExp/(?:from-regexp-like[a-z-]*|call_with_regexp_not_same_constructor)\.js$', r'',
     'deliberate: only RegExp objects count as RegExps in the constructor: Symbol.match is not consulted, and a '
     'plain call with a RegExp and no flags answers that RegExp without reading its "constructor"'),
    (r'^built-ins/RegExp/named-groups/(?:non-)?unicode-property-names(?:-valid|-invalid)?\.js$', r'',
     'deliberate: a group name is any text up to ">": no identifier rules apply and no escapes are decoded'),
    (r'^built-ins/RegExp/named-groups/groups-object-subclass\.js$|'
     r'^built-ins/String/prototype/replaceAll/searchValue-replacer-RegExp-call(?:-fn)?\.js$', r'',
     'deliberate: no subclassing: a RegExp always has RegExp.prototype as its prototype, whatever new.target is'),
    (r'^built-ins/RegExp/S15\.10\.1_A1_T1[346]\.js$', r'',
     'deliberate: outside unicode mode a brace that cannot quantify is a literal character, so a second '
     'quantifier such as x{1}{1,} matches the brace text'),
    (r'^built-ins/RegExp/unicode_restricted_(?:brackets|incomplete_quantifier|octal_escape|character_class_escape)\.js$',
     r'', 'deliberate: unicode mode keeps three leniencies: a lone "{" is a literal character, a backreference '
     'number is not checked against the group count, and a class escape before "-" makes "-" a literal'),
    (r'^built-ins/RegExp/unicode_full_case_folding\.js$', r'',
     'deliberate: the i flag compares by the simple upper-case mapping in every mode, not by Unicode case folding'),
    (r'^annexB/built-ins/RegExp/(?:prototype/compile/|prototype/flags/order-after-compile\.js$|'
     r'prototype/Symbol\.split/Symbol\.match-getter-recompiles-source\.js$)', r'',
     'deliberate: there is no RegExp.prototype.compile'),
    (r'^annexB/built-ins/RegExp/(?:RegExp-decimal-escape-class-range|RegExp-decimal-escape-not-capturing)\.js$', r'',
     'deliberate: no octal escapes: a decimal escape is always a backreference outside a class (one beyond the '
     'group count matches the empty string) and does not compile inside one'),
    (r'^annexB/built-ins/RegExp/(?:RegExp-(?:leading|trailing)-escape-BMP|named-groups/non-unicode-malformed)\.js$|'
     r'^built-ins/String/prototype/split/separator-regexp\.js$', r'',
     'deliberate: \\k always begins a named backreference, and \\p and \\P are errors outside unicode mode, so '
     'none of them is an identity escape'),
    (r'^built-ins/String/prototype/(?:match/invoke-builtin-match|search/invoke-builtin-search[a-z-]*|'
     r'matchAll/(?:regexp-prototype-has-no-matchAll|regexp-matchAll-is-undefined-or-null|toString-this-val))\.js$',
     r'', 'deliberate: match, matchAll and search with an argument that brings no symbol method run the built-in '
     'RegExp method on a new RegExp directly, not a symbol method a script put on RegExp.prototype'),
    (r'^built-ins/String/prototype/(?:matchAll/flags-undefined-throws|replaceAll/searchValue-(?:flags-null-undefined-'
     r'throws|get-flags-abrupt))\.js$', r'',
     'deliberate: matchAll and replaceAll test the global flag only of RegExp objects, from the stored flags word: '
     '"flags" is never read'),
    (r'^built-ins/String/prototype/split/separator-tostring-error\.js$', r'',
     'deliberate: split with limit 0 answers an empty array without converting the separator'),
    (r'^built-ins/String/prototype/(?:toLowerCase|toLocaleLowerCase|toUpperCase|toLocaleUpperCase)/(?:Final_Sigma_'
     r'U180E|special_casing[a-z_]*)\.js$', r'',
     'deliberate: case mapping is one code point to one code point: no special casing and no context (final sigma)'),
    (r'^annexB/built-ins/String/prototype/trim(?:Left|Right)/', r'',
     'deliberate: trimLeft and trimRight are function objects of their own, named trimLeft and trimRight'),
    # Array.
    (r'^built-ins/Array/prototype/concat/(?!Array\.prototype\.concat_sloppy-arguments-with-dupes)', r'',
     'deliberate: concat never consults Symbol.isConcatSpreadable or a species constructor: it spreads its '
     'receiver whatever its kind and an argument exactly when it is an array'),
    (r'^built-ins/Array/prototype/(?:filter|map|slice|splice|flat|flatMap)/(?:create-ctor-|non-object-ctor-|'
     r'this-value-ctor-|proxy-access-count)', r'', 'deliberate: the built-ins use no species constructor'),
    (r'^built-ins/Array/(?:from|of)/(?:Array\.from_forwards-length-for-array-likes|iter-cstm-ctor[a-z-]*|'
     r'iter-set-elem-prop-err|iter-set-length-err|source-object-constructor|construct-this-with-the-number-of-'
     r'arguments|return-a-custom-instance|return-abrupt-from-[a-z-]+)\.js$', r'',
     'deliberate: Array.from and Array.of never use their receiver as a constructor; they always make plain arrays'),
    (r'^built-ins/ArrayIteratorPrototype/next/(?:[A-Za-z0-9]+Array|detach-typedarray-in-progress)\.js$', r'',
     'deliberate: the typed-array prototype leaves out entries, keys, values, the iterator, reduceRight, findLast, '
     'findLastIndex, with, toSorted, toReversed and toLocaleString'),
    (r'^built-ins/ThrowTypeError/', r"Cannot read a property 'get' of undefined",
     'deliberate: a strict function\'s arguments object has no "callee" property, so %ThrowTypeError% is not '
     'reached through it'),
    (r'^built-ins/(?:AsyncFunction|AsyncGeneratorFunction|GeneratorFunction)/|'
     r'^built-ins/Function/prototype/toString/GeneratorFunction\.js$', r'',
     'deliberate: there are no GeneratorFunction, AsyncGeneratorFunction or AsyncFunction constructors: their '
     'prototypes have no "constructor", so the one found there is Function, which makes plain functions',
     r'src:\.constructor\b'),
    (r'^built-ins/Function/(?:15\.3\.2\.1-11-[0-9]+(?:-s)?|length/S15\.3\.5\.1_A[12]_T3)\.js$', r'',
     'deliberate: a duplicate parameter name is a redeclaration error in every function, strict or not, also in '
     'one that Function makes'),
    (r'^built-ins/Map/prototype/size/does-not-have-mapdata-internal-slot-set\.js$', r'',
     'deliberate: Map.prototype and Set.prototype share one size getter, which serves a Map and a Set alike'),
    (r'^built-ins/BigInt/as(?:Int|Uint)N/bigint-tobigint-errors\.js$', r'',
     'deliberate: asIntN and asUintN take only a BigInt as their second argument (no ToBigInt)'),
    (r'^built-ins/(?:Array/isArray/proxy-revoked|JSON/stringify/replacer-array-proxy-revoked)\.js$', r'',
     'deliberate: IsArray of a revoked Proxy answers false instead of throwing'),
    (r'^built-ins/(?:AsyncGeneratorPrototype/return/[a-zA-Z-]+-broken-promise[a-z-]*|AsyncFromSyncIteratorPrototype/'
     r'(?:next|throw)/[a-z]+-result-poisoned-wrapper)\.js$', r'',
     'deliberate: PromiseResolve answers a promise itself without reading its "constructor"'),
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
