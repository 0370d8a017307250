#!/bin/sh
# The README's pre-commit hook in a real git repository: it checks what is staged, not the
# working tree, names each file as it is named in the repository (spaces and all), and
# refuses the commit when a staged table warns. Arguments: the README and the directory of
# the tessmore to run.
set -u
command -v git >/dev/null || { echo "git is not installed"; exit 77; }
readme=$(realpath "$1")
PATH=$(realpath "$2"):$PATH
export PATH
repo=$(mktemp -d)
trap 'rm -rf "$repo"' EXIT
cd "$repo" || exit 1
git init -q . && git config user.email t@example.invalid && git config user.name t
# The hook is the README's block that starts with its shebang and comment, as it stands.
awk '/^    #!\/bin\/sh$/ { keep = 1 } keep && /^$/ { exit } keep { print substr($0, 5) }' \
  "$readme" >.git/hooks/pre-commit
grep -q 'git show ":$f"' .git/hooks/pre-commit || { echo "no hook found in the README"; exit 1; }
chmod +x .git/hooks/pre-commit

good=$(printf 'Имя |Город |\r\n\r\nИван Москва\r\n')
bad=$(printf 'Имя |Город |\r\n\r\nИванXМосква\r\n')
status=0
# Bad content staged, the working tree mended since: the commit is refused, the staged
# file named as it is.
printf '%s' "$bad" >'PREISE 1996.txt'
git add 'PREISE 1996.txt'
printf '%s' "$good" >'PREISE 1996.txt'
if git commit -q -m bad >out 2>&1; then
  echo "a commit of bad staged content went through"; status=1
fi
grep -q '^PREISE 1996.txt:3:5: error: U+0058 (X) in a separator place is dropped$' out ||
  { echo "the refusal does not name the staged file:"; cat out; status=1; }
# Good content staged, the working tree broken since: the commit goes through.
git add 'PREISE 1996.txt'
printf '%s' "$bad" >'PREISE 1996.txt'
git commit -q -m good >out 2>&1 || { echo "a commit of good staged content was refused:"; cat out; status=1; }
exit $status
