#!/usr/bin/env python3
"""Writes the runtime expectations of test262 from a runner log.

    test262_runner --tier=tree,bc test > run.log
    tools/test262_classify.py run.log tests/js/test262_runtime_expect.txt

Every FAIL line of the log becomes an entry. A test already listed keeps its reason; a test the
parse phase lists takes the parse phase's reason; otherwise the first rule below whose path and
message patterns match gives the reason. Each rule was made by reading tests of its group. A
failure no rule covers is entered as a fault with its message, to be read and mended (or given a
rule). Entries of tests that now pass or are skipped are dropped.
"""
import re
import sys

HERE = __file__.rsplit('/', 2)[0]
PARSE_EXPECT = HERE + '/tests/js/test262_expect.txt'

TYPED = 'not built: typed arrays, ArrayBuffer and DataView'
REGEXP = 'not built: regular expressions (RegExp, pattern literals and the String pattern methods)'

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

# (path pattern, message pattern, reason); patterns are searched, the first match wins.
RULES = [
    # Built-ins that are not there yet.
    (r'', r'(?:Float|Int|Uint|BigInt|BigUint)\d+(?:Clamped)?Array is not defined|ArrayBuffer is not defined|'
          r'DataView is not defined|detachArrayBuffer needs typed arrays', TYPED),
    (r'^built-ins/(?:TypedArray|TypedArrayConstructors|ArrayBuffer|DataView)/', r'', TYPED),
    (r'', r'Date is not defined', 'not built: Date'),
    (r'^(?:annexB/)?built-ins/Date/', r'', 'not built: Date'),
    (r'', r'Proxy is not defined', 'not built: Proxy'),
    (r'^built-ins/Proxy/', r'', 'not built: Proxy'),
    (r'', r'RegExp is not defined', REGEXP),
    (r'^(?:annexB/)?built-ins/(?:RegExp|RegExpStringIteratorPrototype)/', r'', REGEXP),
    (r'^(?:annexB/)?language/literals/regexp/', r'', REGEXP),
    (r'^(?:annexB/)?built-ins/String/prototype/(?:match|matchAll|replace|replaceAll|search|split)/', r'', REGEXP),
    (r'', r'(?:match|matchAll|replaceAll|search) is not a function', REGEXP),
    (r'', r'BigInt not supported', 'not built: BigInt arithmetic and conversions'),
    (r'^built-ins/BigInt/', r'', 'not built: BigInt arithmetic and conversions'),
    (r'', r'yield in this position is not supporte|yield or await in this position is not supporte',
     'not built: the resumable evaluator refuses yield and await inside destructuring targets, update '
     'expressions, tagged templates, class bodies and super() calls (TypeError)'),
    (r'', r'this built in is not implemented here',
     'not built: a RegExp, Date, Proxy or typed-array built-in that the test reaches'),
    (r'-fn-name-cover\.js$', r'',
     'fault: an anonymous function inside a comma expression takes the binding\'s name (names are given '
     'by the value made, not by the initializer\'s form)'),
    (r'-fn-name-class\.js$', r'', 'fault: an anonymous class in a default value is not given the binding\'s name'),
    # What the engine does differently on purpose.
    (r'^language/eval-code/direct/', r'',
     'deliberate: eval runs its text at global scope like an indirect eval, so it sees no local binding, '
     'parameter scope or new.target of its caller'),
    (r'^annexB/language/(?:eval-code|function-code|global-code|statements)/', r'',
     'deliberate: a function declared in a block is bound only in that block; no var binding is made for it '
     'in the enclosing function or script (ECMA-262 B.3.3 is not followed)'),
    (r'', r'\$262\.evalScript needs eval|evalScript is not a function',
     'deliberate: the test host\'s $262.evalScript throws its TypeError'),
]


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
    log, out_path = sys.argv[1], sys.argv[2]
    old = read_list(out_path)
    parse = read_list(PARSE_EXPECT)
    rules = [(re.compile(p), re.compile(m), r) for p, m, r in RULES]
    entries = {}
    for line in open(log, encoding='utf-8', errors='replace'):
        if not line.startswith('FAIL '):
            continue
        key, _, msg = line[5:].rstrip('\n').partition(': ')
        if key in old:
            entries[key] = old[key]
            continue
        if key in parse:
            entries[key] = parse[key]
            continue
        for p, m, reason in rules:
            if p.search(key) and m.search(msg):
                entries[key] = reason
                break
        else:
            entries[key] = 'fault: ' + clean(msg)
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
