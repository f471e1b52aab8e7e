def main():
    a = 0
    b = 0
    c = 0
    for i in range(1, 1000001):
        r = i - i // 7 * 7
        if r == 0:
            a += 1
        if r > 3:
            b += 2
        if r < 2:
            c += r
    print(a, b, c)


main()
