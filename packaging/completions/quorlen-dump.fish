# fish completion for quorlen-dump and quorlen: the options come from the program's own --help,
# so that a new option completes without a change here; the other words are message files.
function __quorlen_options --argument-names program
    $program --help 2>/dev/null | string replace -rf '^ +(?:-\w, )?--([\w-]+).*' '$1'
end

for program in quorlen-dump quorlen
    complete -c $program -f -n 'string match -q -- "-*" (commandline -ct)' \
        -a "(__quorlen_options $program | string replace -r '^' -- '--')"
    complete -c $program -F
end
complete -c quorlen-dump -l extract -x -a '(__fish_complete_directories)'
complete -c quorlen-dump -l charset -x -a 'utf-8 iso-8859-1 iso-8859-2 iso-8859-15 windows-1250 windows-1251 windows-1252 koi8-r koi8-u cp866 shift_jis euc-jp iso-2022-jp gb2312 gbk gb18030 big5 euc-kr'
