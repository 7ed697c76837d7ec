// A class that two others name.
package p;

public class Mark {
}
