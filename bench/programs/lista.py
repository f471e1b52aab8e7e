def main():
    numeros = []
    chaves = set()
    for i in range(1, 60001):
        numeros.append(str(i))
        chaves.add(str(i))
    f = 0
    for i in range(1, 120001):
        if str(i) in chaves:
            f += 1
    print(f)


main()
