#!/usr/bin/env bash
# Sets up the PDF printer of the print/convert panel: a cups-pdf queue "QuarrowPDF"
# whose PDFs land in the auto-save folder of each user's work folder
# (~/trellin/autosave), where a print job with "自动合成一个PDF" merges them.
#   pdfqueue.sh                   the queue QuarrowPDF, writing into ~/trellin/autosave
#   pdfqueue.sh QUEUE DIR         a queue QUEUE writing into DIR (tests use their own)
#   pdfqueue.sh --remove QUEUE    removes such a queue and its cups-pdf configuration
# Starts the print system's scheduler when it is not running. Needs root rights
# (run directly as root, or through sudo without a password); otherwise it says
# why it did nothing and leaves the system as it is. Safe to run again.
# Exit status: 0 when the queue is there (or removed), 1 when it could not be set up.
set -uo pipefail

remove=false
if [ "${1:-}" = "--remove" ]; then
  remove=true
  shift
fi
queue=${1:-QuarrowPDF}
out=${2:-'${HOME}/trellin/autosave'}
case "$queue" in
  *[!A-Za-z0-9_-]*|"") echo "pdfqueue: bad queue name: $queue" >&2; exit 2 ;;
esac
case "$out" in
  *$'\n'*) echo "pdfqueue: bad output folder" >&2; exit 2 ;;
esac
config=/etc/cups/cups-pdf-$queue.conf

if [ "$(id -u)" -eq 0 ]; then
  as_root=()
elif sudo -n true 2>/dev/null; then
  as_root=(sudo -n)
else
  echo "pdfqueue: no root rights; the PDF queue $queue is not set up" >&2
  exit 1
fi

if $remove; then
  "${as_root[@]}" lpadmin -x "$queue" 2>/dev/null
  "${as_root[@]}" rm -f "$config"
  exit 0
fi

if ! command -v cupsd >/dev/null || [ ! -x /usr/lib/cups/backend/cups-pdf ]; then
  echo "pdfqueue: cups or cups-pdf is not installed; the PDF queue $queue is not set up" >&2
  exit 1
fi

if ! lpstat -r 2>/dev/null | grep -q "scheduler is running"; then
  "${as_root[@]}" cupsd || { echo "pdfqueue: cupsd does not start" >&2; exit 1; }
  for _ in $(seq 50); do
    lpstat -r 2>/dev/null | grep -q "scheduler is running" && break
    sleep 0.2
  done
fi

# One file per job, named "job_N-title.pdf": numbered in print order, never overwritten.
printf 'Out %s\nLabel 1\n' "$out" | "${as_root[@]}" tee "$config" >/dev/null

if ! lpstat -v "$queue" >/dev/null 2>&1; then
  model=$(lpinfo -m 2>/dev/null | awk '/CUPS-PDF_noopt\.ppd/ {print $1; exit}')
  [ -n "$model" ] || model=$(lpinfo -m 2>/dev/null | awk '/CUPS-PDF.*\.ppd/ {print $1; exit}')
  if [ -z "$model" ]; then
    echo "pdfqueue: no cups-pdf printer model found; the PDF queue $queue is not set up" >&2
    exit 1
  fi
  if ! "${as_root[@]}" lpadmin -p "$queue" -E -v "cups-pdf:/$queue" -m "$model" 2>/dev/null; then
    echo "pdfqueue: lpadmin could not add $queue" >&2
    exit 1
  fi
fi
# The office sends PDF; cups-pdf takes PostScript. Converted by the print system's
# default renderer (Ghostscript) the text loses its character mapping, and the printed
# PDF can be neither searched nor copied from; pdftocairo keeps it.
"${as_root[@]}" lpadmin -p "$queue" -o pdftops-renderer-default=pdftocairo 2>/dev/null
# A queue stopped or rejecting jobs (after a failed job) takes jobs again.
"${as_root[@]}" cupsenable "$queue" 2>/dev/null
"${as_root[@]}" cupsaccept "$queue" 2>/dev/null
exit 0
