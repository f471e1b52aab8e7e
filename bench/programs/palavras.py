def main():
    s = "o rato roeu a roupa do rei de roma"
    t = 0
    for i in range(1, 200001):
        w = s.split(" ")[4]
        p = s.find("rei") + 1
        n = len(w)
        c = s[p - 1:p + n - 1]
        t += n
    print(t, c)


main()
