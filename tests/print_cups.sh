#!/usr/bin/env bash
# Prints the score sheet and the wrong-answer review through a real CUPS printer: a private cupsd
# with two cups-pdf queues, PostScript printers that write what they are sent as PDF files. The
# program prints a PDF, which CUPS turns into PostScript for such a printer.
#
# - Queue "default", as Debian sets up a PostScript printer (Ghostscript turns the PDF into
#   PostScript): PostScript has no transparency, so a page with anything see-through on it comes
#   out as one picture of the whole page. Each page must arrive with its text in fonts and no
#   picture of the page. (Ghostscript draws the glyphs of the PDF's fonts as bitmaps in fonts of
#   its own, without the characters they stand for, for every program: pdftotext reads other
#   characters there, but as many as the page has.)
# - Queue "cairo", whose PDF-to-PostScript step keeps the characters (pdftocairo): the sheet's
#   words must be read back from it.
#
# Usage: print_cups.sh TEST_PRINTING_BINARY
# Needs root, cupsd, cups-pdf and poppler-utils; without them it says so and is skipped (77).
# It never touches a system cupsd: its own listens on a socket in a temporary folder. cups-pdf
# reads a queue's settings only from /etc/cups/cups-pdf-QUEUE.conf: the two files it writes there
# are named after this run's queues, and removed at the end.
set -euo pipefail

binary=${1:?usage: print_cups.sh TEST_PRINTING_BINARY}
skip() {
    echo "SKIPPED: $*"
    exit 77
}
[ "$(id -u)" -eq 0 ] || skip "cupsd and the cups-pdf backend run only as root"
[ -x /usr/sbin/cupsd ] || skip "cupsd is not installed (Debian package cups)"
[ -x /usr/lib/cups/backend/cups-pdf ] ||
    skip "the cups-pdf backend is not installed (Debian package printer-driver-cups-pdf)"
ppd=/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd
[ -f "$ppd" ] || skip "$ppd is missing (Debian package printer-driver-cups-pdf)"
for tool in lpadmin lpstat pdftotext pdffonts pdfimages pdfinfo pdftocairo gs; do
    command -v "$tool" >/dev/null || skip "$tool is not installed"
done
[ -d /etc/cups ] || skip "/etc/cups is missing"

work=$(mktemp -d /tmp/corvanti-cups.XXXXXX)
chmod 755 "$work" # CUPS's filters run as the user lp
socket=$work/cups.sock
queues=(corvanti-$$-default corvanti-$$-cairo)
cupsd_pid=
cleanup() {
    if [ -n "$cupsd_pid" ]; then
        kill "$cupsd_pid" 2>/dev/null || true
        wait "$cupsd_pid" 2>/dev/null || true
    fi
    for queue in "${queues[@]}"; do
        rm -f "/etc/cups/cups-pdf-$queue.conf"
    done
    rm -rf "$work"
}
trap cleanup EXIT
fail() {
    echo "FAIL: $*"
    echo "--- cupsd's log:"
    tail -n 40 "$work/log/error_log" 2>/dev/null || true
    exit 1
}

mkdir -p "$work/etc" "$work/spool/tmp" "$work/cache" "$work/state" "$work/log" "$work/cups-pdf"
cat >"$work/etc/cups-files.conf" <<EOF
ServerRoot $work/etc
RequestRoot $work/spool
TempDir $work/spool/tmp
CacheDir $work/cache
StateDir $work/state
AccessLog $work/log/access_log
ErrorLog $work/log/error_log
PageLog $work/log/page_log
SystemGroup root
FileDevice No
EOF
cat >"$work/etc/cupsd.conf" <<EOF
Listen $socket
Browsing Off
BrowseLocalProtocols none
WebInterface No
LogLevel debug
<Location />
  Order allow,deny
  Allow all
</Location>
<Policy default>
  <Limit All>
    Order deny,allow
  </Limit>
</Policy>
EOF
for queue in "${queues[@]}"; do
    mkdir -p "$work/out/$queue"
    cat >"/etc/cups/cups-pdf-$queue.conf" <<EOF
Out $work/out/$queue
AnonDirName $work/out/$queue
Spool $work/cups-pdf
Log $work/log
EOF
done

/usr/sbin/cupsd -f -c "$work/etc/cupsd.conf" -s "$work/etc/cups-files.conf" \
    >"$work/log/cupsd.out" 2>&1 &
cupsd_pid=$!
export CUPS_SERVER=$socket
for _ in $(seq 100); do
    lpstat -r >/dev/null 2>&1 && break
    kill -0 "$cupsd_pid" 2>/dev/null || fail "cupsd stopped: $(cat "$work/log/cupsd.out")"
    sleep 0.1
done
lpstat -r >/dev/null 2>&1 || fail "cupsd did not answer on $socket"
# (lpadmin warns that printer drivers are deprecated: its messages are shown only on failure.)
lpadmin -p "${queues[0]}" -E -v "cups-pdf:/${queues[0]}" -P "$ppd" 2>"$work/log/lpadmin" ||
    fail "lpadmin: $(cat "$work/log/lpadmin")"
lpadmin -p "${queues[1]}" -E -v "cups-pdf:/${queues[1]}" -P "$ppd" \
    -o pdftops-renderer-default=pdftocairo 2>"$work/log/lpadmin" ||
    fail "lpadmin: $(cat "$work/log/lpadmin")"

# The test program presses Print on the score sheet, then on the wrong-answer review, as a
# candidate does: it prints on the default printer, here each queue in turn.
for queue in "${queues[@]}"; do
    LPDEST=$queue TAVRO_PRINT_QUEUE=$queue "$binary" printsOnTheDefaultPrinter ||
        fail "printing on $queue failed"
done

# What cups-pdf writes, one file for each job, in the order printed.
printed() {
    find "$work/out/$1" -name '*.pdf' | sed 's/.*job_\([0-9]*\)\.pdf$/\1 &/' | sort -n | cut -d' ' -f2-
}
for _ in $(seq 600); do
    done_count=0
    for queue in "${queues[@]}"; do
        [ "$(printed "$queue" | wc -l)" -eq 2 ] && done_count=$((done_count + 1))
    done
    [ "$done_count" -eq 2 ] && [ -z "$(lpstat -o)" ] && break
    sleep 0.1
done
[ -z "$(lpstat -o)" ] || fail "jobs still waiting after a minute: $(lpstat -o)"
mapfile -t plain < <(printed "${queues[0]}")
mapfile -t readable < <(printed "${queues[1]}")
[[ ${#plain[@]} -eq 2 && ${#readable[@]} -eq 2 ]] ||
    fail "expected two PDF files from each queue: ${plain[*]} ${readable[*]}"

characters() { pdftotext -enc UTF-8 "$1" - | tr -d '[:space:]' | wc -m; }
names=("score sheet" "wrong-answer review")
for i in 0 1; do
    file=${plain[$i]}
    [ "$(pdfinfo "$file" | awk '/^Pages:/ {print $2}')" = 1 ] || fail "${names[$i]}: not one page"
    # No picture covers a quarter of the page or more.
    read -r width height < <(pdfinfo "$file" | awk '/^Page size:/ {print $3, $5}')
    # (The resolutions are counted from the end: an inline picture has no object number.)
    pdfimages -list "$file" | awk -v width="$width" -v height="$height" '
        NR > 2 && $(NF-3) > 0 && $(NF-2) > 0 &&
        ($4 / $(NF-3) * 72) * ($5 / $(NF-2) * 72) >= width * height / 4 {
            print "a picture of " $4 "x" $5 " pixels covers the page"; bad = 1
        }
        END { exit bad }' || fail "${names[$i]} arrived as a picture of the page"
    [ "$(pdffonts "$file" | tail -n +3 | wc -l)" -ge 1 ] || fail "${names[$i]}: no fonts on the page"
    got=$(characters "$file")
    want=$(characters "${readable[$i]}")
    [[ $want -gt 0 && $((got * 10)) -ge $((want * 9)) ]] ||
        fail "${names[$i]}: $got characters of text arrived through Ghostscript, $want through pdftocairo"
    echo "${names[$i]}: one page, text in fonts ($got characters), no picture of the page"
done

sheet=$(pdftotext "${readable[0]}" - | tr -s ' \n' '  ')
review=$(pdftotext "${readable[1]}" - | tr -s ' \n' '  ')
# "Zofia" is printed with an "fi" ligature, whose character PostScript does not carry.
for words in "Quill" "Pass Score:" "Your Score:" "Congratulations!" "Window functions" \
    "Backup and recovery"; do
    [[ $sheet == *"$words"* ]] || fail "score sheet: \"$words\" is not in the text: $sheet"
done
for words in "Which isolation level prevents phantom reads?" \
    "Only serializable transactions rule them out." "Window functions"; do
    [[ $review == *"$words"* ]] || fail "wrong-answer review: \"$words\" is not in the text: $review"
done
echo "score sheet and wrong-answer review: their words read back from the cairo queue's PDF files"
