{ quickfp for Free Pascal and Delphi: the C interface of include/quickfp/quickfp.h,
  in libquickfp.so.1 on Linux and quickfp.dll on Windows.

  The functions are cdecl, as the library exports them. On x64 Windows there is
  one calling convention, which cdecl and stdcall both name; on 32-bit x86 the
  library's functions would be cdecl, which this unit says. Records are laid
  out as C lays out quickfp_result (natural alignment, 40 bytes). }
unit quickfp;

{$ifdef FPC}{$mode delphi}{$endif}

interface

const
{$ifdef MSWINDOWS}
  QuickFpLibrary = 'quickfp.dll';
{$else}
  QuickFpLibrary = 'libquickfp.so.1';
{$endif}

  QUICKFP_C_API_VERSION = 1;
  QUICKFP_FINGERPRINT_CAPACITY = 19;

  { What became of one file: TQuickFpResult.Status. }
  QUICKFP_OK = 0;
  QUICKFP_OPEN_FAILED = 1;
  QUICKFP_READ_FAILED = 2;
  QUICKFP_SHORT_FILE = 3;
  QUICKFP_NO_MEMORY = 4;

  { What a batch ended with: quickfp_fingerprint_files's return. }
  QUICKFP_BATCH_DONE = 0;
  QUICKFP_BATCH_STOPPED = 1;
  QUICKFP_BATCH_NO_MEMORY = 2;
  QUICKFP_BATCH_NO_THREAD = 3;

type
  { The fingerprint and size of one file, or why there are none. }
  TQuickFpResult = record
    Status: Int32;
    OsError: Int32;
    Size: Int64;
    Fingerprint: array[0..QUICKFP_FINGERPRINT_CAPACITY - 1] of AnsiChar;
  end;
  PQuickFpResult = ^TQuickFpResult;

  { Sets Path to the next UTF-8 path and returns 1; 0: no more; -1: stop. }
  TQuickFpNextPath = function(Context: Pointer; Path: PPAnsiChar): Integer; cdecl;
  { Takes one result, in the paths' order; non-zero stops the batch. }
  TQuickFpTakeResult = function(Context: Pointer; Path: PAnsiChar;
    AResult: PQuickFpResult): Integer; cdecl;

{ The library's version, "1.0.0": static text. }
function quickfp_version: PAnsiChar; cdecl; external QuickFpLibrary;
{ Fills AResult for the file at the UTF-8 Path; returns AResult^.Status. }
function quickfp_fingerprint(Path: PAnsiChar; AResult: PQuickFpResult): Integer;
  cdecl; external QuickFpLibrary;
{ The OS's text for a failure, as snprintf writes: returns its whole length. }
function quickfp_failure_text(AResult: PQuickFpResult; Buffer: PAnsiChar;
  Capacity: NativeUInt): NativeUInt; cdecl; external QuickFpLibrary;
{ Fingerprints the paths Next gives in Jobs threads (0: one a CPU), handing
  each result to Done in order; returns one of QUICKFP_BATCH_*. }
function quickfp_fingerprint_files(Next: TQuickFpNextPath; Done: TQuickFpTakeResult;
  Context: Pointer; Jobs: Cardinal): Integer; cdecl; external QuickFpLibrary;
{$ifdef MSWINDOWS}
{ quickfp_fingerprint for a UTF-16 path. }
function quickfp_fingerprint_w(Path: PWideChar; AResult: PQuickFpResult): Integer;
  cdecl; external QuickFpLibrary;
{$endif}

{ The failure of AResult as text ('' for QUICKFP_OK). }
function QuickFpFailureText(const AResult: TQuickFpResult): UTF8String;

implementation

function QuickFpFailureText(const AResult: TQuickFpResult): UTF8String;
var
  Buffer: array[0..255] of AnsiChar;
begin
  quickfp_failure_text(@AResult, Buffer, SizeOf(Buffer));
  Result := UTF8String(PAnsiChar(@Buffer[0]));
end;

end.
