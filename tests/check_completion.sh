#!/usr/bin/env bash
# Loads the bash completion and asks it, through bash's own completion variables, for the
# words of typed command lines in a directory of sample files; checks the words and the
# options (file names, no blank) each completion sets. Argument: the completion file.
set -u
completion=$(realpath "$1") && source "$completion" || exit 1
status=0

# Both programs are completed by the function the completion names.
registered=$(complete -p tessmore) && [ "$registered" = "$(complete -p kolvarin | sed 's/kolvarin$/tessmore/')" ] ||
  { echo "tessmore and kolvarin are not completed alike: $registered"; exit 1; }
function=${registered#*-F } function=${function%% *}

dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cd "$dir" || exit 1
mkdir sub
touch A.DBF b.dbf C.Dbf 'my file.dbf' ./-odd.dbf P.PBF q.pbf T.TXT u.txt V.csv W.CSV \
  a:b.txt notes.md notes.doc sub/in.DBF sub/x.txt

# Outside a completion that readline runs the builtin refuses; this records what was asked.
compopt() { options+="$* "; }

# Splits a line into words as bash does: at blanks outside quotes, and at "=" and ":", which
# make words of their own.
split() {
  local s=$1 c w='' kind='' q='' i
  words=()
  for ((i = 0; i < ${#s}; i++)); do
    c=${s:i:1}
    if [[ -n $q ]]; then w+=$c; [[ $c == "$q" ]] && q=''; continue; fi
    if [[ $c == [[:space:]] ]]; then [[ -n $kind ]] && words+=("$w"); w='' kind=''; continue; fi
    if [[ $c == [$breaks] ]]; then
      [[ $kind == w ]] && { words+=("$w"); w=''; }
      w+=$c kind=b
      continue
    fi
    [[ $kind == b ]] && { words+=("$w"); w=''; }
    [[ $c == [\'\"] ]] && q=$c
    if [[ $c == '\' ]]; then c+=${s:i+1:1}; ((i++)); fi
    w+=$c kind=w
  done
  [[ -n $kind ]] && words+=("$w")
  [[ -z $s || $s == *[[:space:]] ]] && words+=('')
}

# check LINE WORDS OPTIONS: a "^" in LINE marks the cursor (else it is at the end); WORDS are
# the expected completions joined with "|"; OPTIONS what compopt was asked.
check() {
  local line=${1/^/} before=${1%%^*} got expected
  split "$before"
  COMP_CWORD=$((${#words[@]} - 1))
  split "$line"
  COMP_WORDS=("${words[@]}") COMP_LINE=$line COMP_POINT=${#before} COMPREPLY=() options=''
  "$function" "${COMP_WORDS[0]}" "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
  got=$(printf '%s\n' "${COMPREPLY[@]}" | LC_ALL=C sort | paste -sd '|')
  expected=$(tr '|' '\n' <<<"$2" | LC_ALL=C sort | paste -sd '|')
  if [[ $got != "$expected" || ${options% } != "$3" ]]; then
    echo "\"$1\" with breaks \"$breaks\": got [$got] {${options% }}, expected [$2] {$3}"
    status=1
  fi
}

breaks='=:'
COMP_WORDBREAKS=$' \t\n"\'><=;|&(:'
tables='-odd.dbf|A.DBF|C.Dbf|b.dbf|my file.dbf|sub'
flags='--bom|--check|--csv|--csv=|--force|--info|--json|--label=|--like=|--no-wait|--quiet|--stdout|--strict|--sync|--utf8|--utf8=|-c|-f|-q|-t'
while IFS=$'\t' read -r line expected opts; do
  [[ -z $line || $line == '#'* ]] && continue
  check "$line" "$expected" "$opts"
done <<EOF
# Before the direction: the directions first, then flags and actions.
tessmore 	/dt|/pt|/td|/tp	
tessmore /	/dt|/pt|/td|/tp	
tessmore /T	/td|/tp	
tessmore /d^ A.DBF	/dt	
tessmore -	$flags|--help|--version|-h	
tessmore --	$(tr '|' '\n' <<<"$flags" | grep -e -- | paste -sd '|')|--help|--version	
tessmore --u	--utf8|--utf8=	
tessmore --li	--like=	-o nospace
tessmore --l	--label=|--like=	
tessmore no	notes.doc|notes.md	-o filenames
kolvarin -q /	/dt|/pt|/td|/tp	
# After the direction: flags not given yet, no actions.
tessmore /dt -	$flags	
tessmore -q /DT --utf8=866 --	--bom|--check|--csv|--csv=|--force|--info|--json|--label=|--like=|--no-wait|--stdout|--strict|--sync	
tessmore --label 'my f	my file.dbf	-o filenames
tessmore --label X /td 	T.TXT|a:b.txt|sub|u.txt	-o filenames
tessmore --check /tp --like=T.TXT -	--bom|--csv|--csv=|--force|--info|--json|--label=|--no-wait|--quiet|--stdout|--strict|--sync|--utf8|--utf8=|-c|-f|-q	
# The code pages and the table to copy.
tessmore --utf8=	1125|437|737|775|850|852|855|857|860|861|862|863|865|866|869|list	
tessmore /dt --utf8=8	850|852|855|857|860|861|862|863|865|866|869	
tessmore --utf8=l	list	
tessmore /td --csv=	,|\\;|tab	
tessmore /td --csv=t	tab	
# The table of --like: databases, patterns and text tables in any case, never notes.doc.
tessmore /td --like=	-odd.dbf|A.DBF|C.Dbf|P.PBF|T.TXT|a:b.txt|b.dbf|my file.dbf|q.pbf|sub|u.txt	-o filenames
tessmore /td --like=s	sub	-o filenames
tessmore /td --csv --like 	-odd.dbf|A.DBF|C.Dbf|P.PBF|T.TXT|a:b.txt|b.dbf|my file.dbf|q.pbf|sub|u.txt	-o filenames
tessmore /td --csv --like T.TXT 	T.TXT|V.csv|W.CSV|a:b.txt|sub|u.txt	-o filenames
tessmore --like T.TXT -	$(tr '|' '\n' <<<"$flags" | grep -v like | paste -sd '|')|--help|--version|-h	
# The names by direction, in any case; "-" is never offered.
tessmore /dt 	$tables	-o filenames
tessmore /dt A.DBF 	$tables	-o filenames
tessmore /PT 	$tables|P.PBF|q.pbf	-o filenames
tessmore /td 	T.TXT|a:b.txt|sub|u.txt	-o filenames
tessmore /tp --csv=tab 	T.TXT|V.csv|W.CSV|a:b.txt|sub|u.txt	-o filenames
tessmore /tp --csv 	T.TXT|V.csv|W.CSV|a:b.txt|sub|u.txt	-o filenames
tessmore --csv /tp T.TXT 	T.TXT|V.csv|W.CSV|a:b.txt|sub|u.txt	-o filenames
tessmore /dt sub/	sub/in.DBF	-o filenames
tessmore /td sub/	sub/x.txt	-o filenames
tessmore /dt 'my f	my file.dbf	-o filenames
tessmore /dt my\ f	my file.dbf	-o filenames
tessmore /td a:	b.txt	-o filenames
# "--" ends the flags, and from the first name on every word is a name.
tessmore /dt -- -	-odd.dbf	-o filenames
tessmore /dt A.DBF -	-odd.dbf	-o filenames
tessmore /td /dt 	T.TXT|a:b.txt|sub|u.txt	-o filenames
EOF

# Where "=" and ":" do not break words, the completions are whole words.
breaks='' COMP_WORDBREAKS=$' \t\n"\'><;|&('
check 'tessmore /dt --utf8=86' '--utf8=860|--utf8=861|--utf8=862|--utf8=863|--utf8=865|--utf8=866|--utf8=869' ''
check 'tessmore --like=s' '--like=sub' '-o filenames'
check 'tessmore /td a:' 'a:b.txt' '-o filenames'

# The same completion under readline: an interactive bash in a terminal of tmux gets the
# typed keys, a Tab and an "X"; the completed line is then run as the arguments of a
# function that writes them down, so each shows what readline made of the completions: the
# quoting, the part replaced after "=" or ":", and whether a blank followed.
socket=tc-completion-$$
out=$dir/readline.out
tmux -L "$socket" -f /dev/null new-session -d -x 200 -y 50 \
  "env -i PATH=\"$PATH\" HOME=\"$dir\" TERM=screen INPUTRC=/dev/null bash --norc --noprofile -i" ||
  { echo "tmux cannot start bash"; exit 1; }
trap 'tmux -L "$socket" kill-server 2>/dev/null; sleep 0.2; rm -rf "$dir"' EXIT
keys() { tmux -L "$socket" send-keys -t 0 "$@"; }
wait_for() {  # lines of $out
  local i
  for ((i = 0; i < 100; i++)); do
    [[ -e $out && $(wc -l <"$out") -ge $1 ]] && return 0
    sleep 0.1
  done
  return 1
}
keys -l "cd '$dir' && source '$completion' && record() { printf '[%s]' \"\$@\" >>'$out'; echo >>'$out'; } && : >'$out'"
keys Enter
wait_for 0 || { echo "bash did not start under tmux"; exit 1; }
cases=(
  'tessmore --utf8=11'  '[tessmore][--utf8=1125][X]'
  'tessmore --li'       '[tessmore][--like=X]'
  'tessmore /D'         '[tessmore][/dt][X]'
  "tessmore /dt 'my f"  '[tessmore][/dt][my file.dbf][X]'
  'tessmore /dt su'     '[tessmore][/dt][sub/X]'
  'tessmore /td a:'     '[tessmore][/td][a:b.txt][X]'
  'kolvarin -q /pt P'   '[kolvarin][-q][/pt][P.PBF][X]'
)
for ((i = 0; i < ${#cases[@]}; i += 2)); do
  keys -l "${cases[i]}"; keys Tab; keys -l X; keys C-a; keys -l 'record '; keys Enter
done
wait_for $((${#cases[@]} / 2)) || { echo "readline: not every line was completed:"; tmux -L "$socket" capture-pane -p -t 0; }
for ((i = 0; i < ${#cases[@]}; i += 2)); do
  got=$(sed -n "$((i / 2 + 1))p" "$out")
  [[ $got == "${cases[i + 1]}" ]] || { echo "readline, \"${cases[i]}\": got $got"; status=1; }
done

# zsh loads the same file through bashcompinit, as the README says.
if command -v zsh >/dev/null; then
  zout=$dir/zsh.out
  tmux -L "$socket" new-window -d -t 0:1 \
    "env -i PATH=\"$PATH\" HOME=\"$dir\" TERM=screen zsh -f -i" ||
    { echo "tmux cannot start zsh"; exit 1; }
  zkeys() { tmux -L "$socket" send-keys -t 0:1 "$@"; }
  zkeys -l "autoload -U compinit && compinit -D -u && autoload -U bashcompinit && bashcompinit && source '$completion' && cd '$dir' && record() { printf '[%s]' \"\$@\" >>'$zout'; echo >>'$zout'; } && : >'$zout'"
  zkeys Enter
  for ((i = 0; i < 100; i++)); do [[ -e $zout ]] && break; sleep 0.1; done
  zcases=(
    'tessmore /dt my'               '[tessmore][/dt][my file.dbf][X]'
    'tessmore /td --csv --like T.T' '[tessmore][/td][--csv][--like][T.TXT][X]'
    'tessmore /td --like=q'         '[tessmore][/td][--like=q.pbfX]'
    'kolvarin -q /pt P'             '[kolvarin][-q][/pt][P.PBF][X]'
  )
  for ((i = 0; i < ${#zcases[@]}; i += 2)); do
    zkeys -l "${zcases[i]}"; zkeys Tab; sleep 0.3; zkeys -l X; zkeys C-a; zkeys -l 'record '; zkeys Enter
  done
  for ((i = 0; i < 100; i++)); do
    [[ -e $zout && $(wc -l <"$zout") -ge $((${#zcases[@]} / 2)) ]] && break
    sleep 0.1
  done
  for ((i = 0; i < ${#zcases[@]}; i += 2)); do
    got=$(sed -n "$((i / 2 + 1))p" "$zout")
    [[ $got == "${zcases[i + 1]}" ]] || { echo "zsh, \"${zcases[i]}\": got $got"; status=1; }
  done
fi
exit $status
