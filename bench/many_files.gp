# Files per second for each tool, warm and cold (bench/many_files.dat).
set terminal pngcairo size 1000,560 noenhanced
set output 'bench/many_files.png'
set title 'Files per second, 100,000 files in 100 folders, all CPUs unless -j 1'
set style data histograms
set style histogram clustered gap 1
set style fill solid 0.85 border -1
set boxwidth 0.9
set logscale y
set yrange [100:3e6]
set format y "%.0s%c"
set ylabel 'files per second'
set xtics rotate by 30 right scale 0
set key outside top center horizontal
set grid ytics
plot for [i=2:5] 'bench/many_files.dat' using i:xtic(1) title columnhead(i)
