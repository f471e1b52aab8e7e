def main():
    i = 0
    s = 0
    while i < 1000000:
        i += 1
        s = i * 3 - s // 2
    print(s)


main()
