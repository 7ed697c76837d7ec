public class Api implements Runnable {
    public static final int MAX = 10;
    public int f(int x) { return x + 1; }
    public void g() {}
    public void h() {}
    public void k() {}
    public void io() {}
    private void p() {}
    public void run() { p(); }
}
