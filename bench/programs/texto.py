def main():
    t = ""
    for i in range(1, 100001):
        t += "linha "
        t += str(i)
        t += ";"
    t = t.replace("linha", "item")
    print(len(t))


main()
