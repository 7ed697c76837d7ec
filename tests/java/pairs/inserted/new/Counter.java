// A loop that counts; its new version logs one more line inside the loop.
public class Counter {
    static int total(int n) {
        int sum = 0;
        for (int i = 0; i < n; i++) {
            sum += i;
            sum ^= 1;
        }
        return sum;
    }
}
