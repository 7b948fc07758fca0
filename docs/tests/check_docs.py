#!/usr/bin/env python3
"""Checks the documentation against the tree it describes.

links: every relative link and image of README.md and docs/*.md names a file that exists.
settings: every environment variable the code and scripts read is listed in docs/settings.md, and every
variable listed there is still read somewhere (so the page and the code cannot drift apart).
"""
import pathlib
import re
import sys

ROOT = pathlib.Path(__file__).resolve().parents[2]
SOURCE_DIRS = ['base', 'simboard', 'sdk', 'captions', 'media', 'deckcontrol', 'ingestdesk', 'widgets',
               'devicepanel', 'benchtool', 'plugins', 'imageprims', 'benchmarks', 'resources']

LINK = re.compile(r'!?\[[^\]]*\]\(([^)\s]+)(?:\s+"[^"]*")?\)')
# A literal name handed to getenv/qgetenv/qEnvironmentVariable* or to one of our own small wrappers of them
# (Environment("HOME"), env("HOME")).
ENV_CALL = re.compile(r'\b\w*(?:getenv|Environment\w*|[eE]nv)\s*\(\s*"([A-Z][A-Z0-9_]*)"')
# Our own variables are also passed around as constants before they reach getenv.
OWN_LITERAL = re.compile(r'"((?:ZAV|XDG)_[A-Z0-9_]+)"')
SHELL_READ = re.compile(r'\$\{?([A-Z][A-Z0-9_]*)')
SHELL_OWN = re.compile(r'^(?:ZAV_|XDG_)')
DOC_NAME = re.compile(r'`([A-Z][A-Z0-9_]{1,})`')


def check_links():
    problems = []
    files = [ROOT / 'README.md'] + sorted((ROOT / 'docs').glob('*.md'))
    for f in files:
        for n, line in enumerate(f.read_text(encoding='utf-8').splitlines(), 1):
            for target in LINK.findall(line):
                if re.match(r'^[a-z]+:', target) or target.startswith('#'):
                    continue
                path = target.split('#', 1)[0]
                if not (f.parent / path).exists():
                    problems.append(f'{f.relative_to(ROOT)}:{n}: link to missing {target}')
    return problems


def variables_read():
    found = {}
    for d in SOURCE_DIRS:
        for f in (ROOT / d).rglob('*'):
            if f.suffix not in ('.cpp', '.h', '.c', '.cc') or not f.is_file():
                continue
            text = f.read_text(encoding='utf-8', errors='replace')
            for name in ENV_CALL.findall(text) + OWN_LITERAL.findall(text):
                found.setdefault(name, str(f.relative_to(ROOT)))
    for f in list((ROOT / 'scripts').rglob('*.sh')) + [ROOT / '.ci' / 'run']:
        if not f.is_file():
            continue
        for name in SHELL_READ.findall(f.read_text(encoding='utf-8', errors='replace')):
            if SHELL_OWN.match(name):
                found.setdefault(name, str(f.relative_to(ROOT)))
    return found


def check_settings():
    page = (ROOT / 'docs' / 'settings.md').read_text(encoding='utf-8')
    documented = set(DOC_NAME.findall(page))
    read = variables_read()
    problems = [f'{name} (read in {where}) is not in docs/settings.md'
                for name, where in sorted(read.items()) if name not in documented]
    # Only the first column of the tables names variables; other backticked capitals (file names, keys) are
    # not claims that something is read.
    listed = set()
    for line in page.splitlines():
        if line.startswith('| `'):
            listed.update(DOC_NAME.findall(line.split('|')[1]))
    problems += [f'docs/settings.md lists {name}, which nothing reads any more'
                 for name in sorted(listed - set(read))]
    return problems


def main():
    which = sys.argv[1:] or ['links', 'settings']
    problems = []
    if 'links' in which:
        problems += check_links()
    if 'settings' in which:
        problems += check_settings()
    for p in problems:
        print(p)
    return 1 if problems else 0


if __name__ == '__main__':
    sys.exit(main())
