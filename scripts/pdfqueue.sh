#!/usr/bin/env bash
# Sets up the PDF printer of the print/convert panel: a cups-pdf queue "QuarrowPDF"
# whose PDFs land in the auto-save folder of each user's work folder
# (~/trellin/autosave), where a print job with "自动合成一个PDF" merges them.
# Starts the print system's scheduler when it is not running. Needs root rights
# (run directly as root, or through sudo without a password); otherwise it says
# why it did nothing and leaves the system as it is. Safe to run again.
set -uo pipefail

queue=QuarrowPDF
config=/etc/cups/cups-pdf-$queue.conf

if [ "$(id -u)" -eq 0 ]; then
  as_root=()
elif sudo -n true 2>/dev/null; then
  as_root=(sudo -n)
else
  echo "pdfqueue: no root rights; the PDF queue $queue is not set up" >&2
  exit 0
fi

if ! command -v cupsd >/dev/null || [ ! -x /usr/lib/cups/backend/cups-pdf ]; then
  echo "pdfqueue: cups or cups-pdf is not installed; the PDF queue $queue is not set up" >&2
  exit 0
fi

if ! lpstat -r 2>/dev/null | grep -q "scheduler is running"; then
  "${as_root[@]}" cupsd || { echo "pdfqueue: cupsd does not start" >&2; exit 0; }
  for _ in $(seq 50); do
    lpstat -r 2>/dev/null | grep -q "scheduler is running" && break
    sleep 0.2
  done
fi

# One file per job, named "job_N-title.pdf": numbered in print order, never overwritten.
printf 'Out ${HOME}/trellin/autosave\nLabel 1\n' | "${as_root[@]}" tee "$config" >/dev/null

if ! lpstat -v "$queue" >/dev/null 2>&1; then
  model=$(lpinfo -m 2>/dev/null | awk '/CUPS-PDF_noopt\.ppd/ {print $1; exit}')
  [ -n "$model" ] || model=$(lpinfo -m 2>/dev/null | awk '/CUPS-PDF.*\.ppd/ {print $1; exit}')
  if [ -z "$model" ]; then
    echo "pdfqueue: no cups-pdf printer model found; the PDF queue $queue is not set up" >&2
    exit 0
  fi
  "${as_root[@]}" lpadmin -p "$queue" -E -v "cups-pdf:/$queue" -m "$model" 2>/dev/null \
    || echo "pdfqueue: lpadmin could not add $queue" >&2
fi
exit 0
