# Bash completion for tessmore and kolvarin: the direction, the flags, the code pages of
# --utf8=, the separators of --csv=, the table of --like and, once the direction is known,
# the files it reads. Plain bash: it needs no completion package. Load it by hand with
# "source completions/tessmore.bash"; zsh loads it too, after "autoload -U bashcompinit &&
# bashcompinit".

# Sets REPLY to the word in lower case (${word,,} is bash's alone).
_tessmore_lower() {
  REPLY=$(printf '%s' "$1" | tr '[:upper:]' '[:lower:]')
}

# Sets REPLY to the word as the program will get it: the typed quotes and backslashes removed.
_tessmore_unquote() {
  local in=$1 out='' c quote=''
  while [[ -n $in ]]; do
    c=${in:0:1} in=${in:1}
    if [[ $c == '\' && $quote != "'" && -n $in ]]; then
      out+=${in:0:1} in=${in:1}
    elif [[ -z $quote && ($c == "'" || $c == '"') ]]; then
      quote=$c
    elif [[ -n $quote && $c == "$quote" ]]; then
      quote=''
    else
      out+=$c
    fi
  done
  REPLY=$out
}

# Adds to COMPREPLY the files under the typed path whose names end in one of the extensions,
# in any case (any file without one), and the directories to descend into. A glob, not compgen -f: zsh's compgen
# completes its own word, not the one given.
_tessmore_files() {  # typed path, extensions in lower case...
  local typed=$1 ext upper pattern i file
  local -a patterns=()
  shift
  compopt -o filenames 2>/dev/null
  for ext in "$@"; do
    pattern=''
    upper=$(printf '%s' "$ext" | tr '[:lower:]' '[:upper:]')
    for ((i = 0; i < ${#ext}; i++)); do
      pattern+="[${ext:$i:1}${upper:$i:1}]"
    done
    patterns+=("$pattern")
  done
  for file in "$typed"*; do
    [[ -e $file ]] || continue
    if [[ -d $file || ${#patterns[@]} -eq 0 ]]; then
      COMPREPLY+=("$file")
      continue
    fi
    for pattern in "${patterns[@]}"; do
      # shellcheck disable=SC2053
      if [[ $file == *.$pattern ]]; then
        COMPREPLY+=("$file")
        break
      fi
    done
  done
}

# Adds the names the direction reads: tables for the binary directions, texts for the others,
# any file while the direction is not known.
_tessmore_names() {  # direction, 1 when --csv was given, typed path
  case $1 in
    /dt) _tessmore_files "$3" dbf ;;
    /pt) _tessmore_files "$3" pbf dbf ;;
    /td | /tp)
      if (($2)); then _tessmore_files "$3" txt csv; else _tessmore_files "$3" txt; fi ;;
    *)
      _tessmore_files "$3" ;;
  esac
}

_tessmore() {
  local words=() n=-1 i word glued line
  # bash breaks "--utf8=8" into "--utf8", "=" and "8" (and "a:b" likewise): the pieces are
  # joined again where the line has no blank between them, up to the cursor.
  line=${COMP_LINE:0:$COMP_POINT}
  for ((i = 0; i <= COMP_CWORD; i++)); do
    word=${COMP_WORDS[i]}
    glued=1
    [[ $i -eq 0 || -z $COMP_LINE || $line == [[:space:]]* ]] && glued=0
    line=${line#"${line%%[![:space:]]*}"}
    if ((i == COMP_CWORD)); then
      [[ -n $COMP_LINE ]] && word=$line
    else
      line=${line#"$word"}
    fi
    if ((glued)); then words[n]+=$word; else words[++n]=$word; fi
  done
  local cur=${words[n]}
  # The completions replace only the text after the last break in the word; a word that is
  # all breaks ("=" right after "--utf8") leaves nothing to replace.
  local replaced=$word breaks=${COMP_WORDBREAKS//[[:space:]]/}
  [[ -n $breaks && -z ${replaced//["$breaks"]/} ]] && replaced=''
  _tessmore_unquote "${cur%"$replaced"}"
  local kept=$REPLY

  # The words before: the direction, the flags given, and whether the names have begun.
  local direction='' names=0 csv=0 like=0 label=0 given=' '
  for ((i = 1; i < n; i++)); do
    _tessmore_unquote "${words[i]}"
    case $REPLY in
      --) names=1 ;;
      /dt | /DT | /pt | /PT | /td | /TD | /tp | /TP)
        if [[ -z $direction ]]; then _tessmore_lower "$REPLY" && direction=$REPLY; else names=1; fi ;;
      -q | --quiet) given+='-q --quiet ' ;;
      -t | --check) given+='-t --check ' ;;
      -f | --force) given+='-f --force ' ;;
      --utf8 | --utf8=*) given+='--utf8 --utf8= ' ;;
      --like=*) given+='--like= ' ;;
      --like)
        given+='--like= '
        if ((i + 1 == n)); then like=1; else ((i++)); fi ;;
      --csv | --csv=*) given+='--csv --csv= ' csv=1 ;;
      -c | --stdout) given+='-c --stdout ' ;;
      --label=*) given+='--label= ' ;;
      --label)
        given+='--label= '
        if ((i + 1 == n)); then label=1; else ((i++)); fi ;;
      -?*) given+="$REPLY " ;;
      *) names=1 ;;
    esac
    ((names)) && break
  done

  COMPREPLY=()
  local offer=() option
  # The table whose names and widths --like takes: a database, pattern or text table.
  if ((like)); then
    _tessmore_unquote "$cur"
    _tessmore_files "$REPLY" dbf pbf txt
  elif ((names || label)); then
    # A label is any name; the names, those the direction reads.
    _tessmore_unquote "$cur"
    if ((label)); then _tessmore_names '' 0 "$REPLY"; else _tessmore_names "$direction" "$csv" "$REPLY"; fi
  elif [[ $cur == --utf8=* ]]; then
    for option in 437 737 775 850 852 855 857 860 861 862 863 865 866 869 1125 list; do
      [[ --utf8=$option == "$cur"* ]] && COMPREPLY+=("--utf8=$option")
    done
  elif [[ $cur == --csv=* ]]; then
    _tessmore_unquote "$cur"
    # The semicolon quoted, or the shell would end the command there.
    for option in , ';' tab; do
      [[ --csv=$option == "$REPLY"* ]] && COMPREPLY+=("--csv=${option/;/\\;}")
    done
  elif [[ $cur == --like=* ]]; then
    _tessmore_unquote "${cur#--like=}"
    _tessmore_files "$REPLY" dbf pbf txt
    COMPREPLY=("${COMPREPLY[@]/#/--like=}")
  elif [[ $cur == -* ]]; then
    offer=(-q --quiet --no-wait -t --check -f --force --strict --sync --csv --csv= --bom --like=
      --utf8 --utf8= -c --stdout --label= --info --json)
    [[ -z $direction ]] && offer+=(-h --help --version)
    for option in "${offer[@]}"; do
      [[ $option == "$cur"* && $given != *" $option "* ]] && COMPREPLY+=("$option")
    done
  elif [[ -z $direction && ($cur == /* || -z $cur) ]]; then
    # The direction comes first; typed in capitals or not, it is offered in lower case.
    _tessmore_lower "$cur"
    for option in /dt /pt /td /tp; do
      [[ $option == "$REPLY"* ]] && COMPREPLY+=("$option")
    done
    if ((!${#COMPREPLY[@]})); then
      _tessmore_unquote "$cur"
      _tessmore_names '' 0 "$REPLY"
    fi
  else
    _tessmore_unquote "$cur"
    _tessmore_names "$direction" "$csv" "$REPLY"
  fi

  # Only what follows the break is replaced, so the text before it is taken off.
  [[ -n $kept ]] && COMPREPLY=("${COMPREPLY[@]#"$kept"}")
  # "--like=", "--csv=" and "--utf8=" go on with their value, without a blank.
  [[ ${#COMPREPLY[@]} -eq 1 && ${COMPREPLY[0]} == *= ]] && compopt -o nospace 2>/dev/null
  return 0
}
# zsh's bashcompinit knows no compopt: there the names are completed as file names throughout.
if [[ -n ${ZSH_VERSION-} ]]; then
  compopt() { :; }
  complete -o filenames -F _tessmore tessmore kolvarin
else
  complete -F _tessmore tessmore kolvarin
fi
