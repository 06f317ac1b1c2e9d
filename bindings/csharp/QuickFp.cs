// quickfp for C#: P/Invoke over the C interface of include/quickfp/quickfp.h,
// in quickfp.dll on Windows and libquickfp.so.1 on Linux (Mono maps the name
// through fpsum.exe.config's dllmap; .NET finds libquickfp.so).
//
// The functions and callbacks are cdecl, as the library exports them. On x64
// Windows there is one calling convention, which Cdecl and StdCall both name;
// Cdecl is the one the library's functions have on 32-bit x86 too.
using System;
using System.Collections.Generic;
using System.Runtime.InteropServices;
using System.Text;

namespace QuickFp {

/// <summary>What became of one file: Result.Status.</summary>
public enum Status {
  Ok = 0, OpenFailed = 1, ReadFailed = 2, ShortFile = 3, NoMemory = 4
}

/// <summary>What a batch ended with.</summary>
public enum BatchStatus { Done = 0, Stopped = 1, NoMemory = 2, NoThread = 3 }

/// <summary>The fingerprint and size of one file, or why there are none:
/// quickfp_result as C lays it out (40 bytes).</summary>
[StructLayout(LayoutKind.Sequential, CharSet = CharSet.Ansi)]
public struct Result {
  public Status Status;
  /// <summary>errno or GetLastError() for OpenFailed and ReadFailed.</summary>
  public int OsError;
  public long Size;
  /// <summary>As quickfp -md5 prints it; "" unless Ok.</summary>
  [MarshalAs(UnmanagedType.ByValTStr, SizeConst = 19)]
  public string Fingerprint;
}

/// <summary>The library's functions, and a batch over .NET's strings.</summary>
public static class Native {
  const string Library = "quickfp";

  [UnmanagedFunctionPointer(CallingConvention.Cdecl)]
  delegate int NextPath(IntPtr context, out IntPtr path);
  [UnmanagedFunctionPointer(CallingConvention.Cdecl)]
  delegate int TakeResult(IntPtr context, IntPtr path, IntPtr result);

  [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
  static extern IntPtr quickfp_version();
  [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
  static extern int quickfp_fingerprint(byte[] path, out Result result);
  [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
  static extern UIntPtr quickfp_failure_text(ref Result result, byte[] buffer,
                                             UIntPtr capacity);
  [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
  static extern int quickfp_fingerprint_files(NextPath next, TakeResult done,
                                              IntPtr context, uint jobs);

  /// <summary>The library's version, "1.0.0".</summary>
  public static string Version() { return FromUtf8(quickfp_version()); }

  /// <summary>The fingerprint and size of the file at path.</summary>
  public static Result Fingerprint(string path) {
    Result result;
    quickfp_fingerprint(ToUtf8(path), out result);
    return result;
  }

  /// <summary>The OS's text for the failure of result ("" for Ok).</summary>
  public static string FailureText(Result result) {
    var buffer = new byte[256];
    quickfp_failure_text(ref result, buffer, (UIntPtr)buffer.Length);
    int length = Array.IndexOf(buffer, (byte)0);
    return Encoding.UTF8.GetString(buffer, 0, length < 0 ? buffer.Length : length);
  }

  /// <summary>Fingerprints paths in jobs threads (0: one a CPU) and hands
  /// each result to take, in order, on this thread; take returns false to
  /// stop the batch.</summary>
  public static BatchStatus FingerprintFiles(IEnumerable<string> paths,
                                             Func<string, Result, bool> take,
                                             uint jobs = 0) {
    IEnumerator<string> source = paths.GetEnumerator();
    IntPtr current = IntPtr.Zero;  // the text given last, ours until the next call
    NextPath next = (IntPtr context, out IntPtr path) => {
      Marshal.FreeHGlobal(current);
      current = IntPtr.Zero;
      path = IntPtr.Zero;
      if (!source.MoveNext()) return 0;
      byte[] bytes = ToUtf8(source.Current);
      current = Marshal.AllocHGlobal(bytes.Length);
      Marshal.Copy(bytes, 0, current, bytes.Length);
      path = current;
      return 1;
    };
    TakeResult done = (IntPtr context, IntPtr path, IntPtr result) =>
        take(FromUtf8(path), Marshal.PtrToStructure<Result>(result)) ? 0 : 1;
    try {
      return (BatchStatus)quickfp_fingerprint_files(next, done, IntPtr.Zero, jobs);
    } finally {
      Marshal.FreeHGlobal(current);
      // The delegates live until the library has made its last call.
      GC.KeepAlive(next);
      GC.KeepAlive(done);
    }
  }

  static byte[] ToUtf8(string text) {
    byte[] bytes = Encoding.UTF8.GetBytes(text + "\0");
    return bytes;
  }

  static string FromUtf8(IntPtr text) {
    int length = 0;
    while (Marshal.ReadByte(text, length) != 0) ++length;
    var bytes = new byte[length];
    Marshal.Copy(text, bytes, 0, length);
    return Encoding.UTF8.GetString(bytes);
  }
}

}  // namespace QuickFp
