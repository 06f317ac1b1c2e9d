# Cost of one run against file size, one line per tool, from the data that
# bench/report.py wrote. Usage: gnuplot -e "datafile='DAT'; figure='PNG'" bench/plot.gp
set terminal pngcairo size 900,560 noenhanced
set output figure
set title 'Wall time per run against file size (median, page cache warm)'
set logscale xy
set xlabel 'file size in bytes (0 B drawn at 1)'
set ylabel 'ms per run'
set key top left
set grid
set xtics ('0 B' 1, '40 KB' 40000, '1 MiB' 1048576, '1 GiB' 1073741824, '64 GiB' 68719476736)
plot for [i=2:7] datafile using 1:i with linespoints lw 2 title columnhead(i)
