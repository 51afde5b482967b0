! Group delay of four re-reception sections: frequency in Hz, delay in milliseconds
300 2.8
400 2.0
600 1.1
1000 0.6
1500 0.45
2000 0.5
2600 0.8
3000 1.3
3400 2.4
= end
