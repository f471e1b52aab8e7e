x = 0


def conta():
    global x
    x += 1


def main():
    for i in range(1, 1000001):
        conta()
    print(x)


main()
