// The QuickFp class's example: prints each named file's fingerprint and size
// as quickfp -md5 does (two lines ending in CR LF), from one batch in many
// threads; a file's failure goes to standard error. Exit status 1 if any file
// failed.
using System;
using QuickFp;

static class Fpsum {
  static int Main(string[] args) {
    bool failed = false;
    var output = Console.OpenStandardOutput();
    BatchStatus status = Native.FingerprintFiles(args, (path, result) => {
      if (result.Status == Status.Ok) {
        byte[] lines = System.Text.Encoding.ASCII.GetBytes(
            result.Fingerprint + "\r\n" + result.Size + "\r\n");
        output.Write(lines, 0, lines.Length);
      } else {
        Console.Error.WriteLine(path + ": " + Native.FailureText(result));
        failed = true;
      }
      return true;
    });
    output.Flush();
    return failed || status != BatchStatus.Done ? 1 : 0;
  }
}
