# Files per second of each floor and of qfpsum in each regime, from the data
# that bench/many_report.py wrote.
# Usage: gnuplot -e "datafile='DAT'; figure='PNG'" bench/many_files.gp
set terminal pngcairo size 1100,600 noenhanced
set output figure
set title 'Files per second: 50,000 files of 1 KB, 20,000 of 40 KB, folders of 1,000'
set style data histograms
set style histogram clustered gap 1
set style fill solid 0.85 border -1
set boxwidth 0.9
set logscale y
set yrange [1e3:5e6]
set format y "%.0s%c"
set ylabel 'files per second'
set xtics rotate by 30 right scale 0
set key outside top center horizontal
set grid ytics
plot for [i=2:7] datafile using i:xtic(1) title columnhead(i)
