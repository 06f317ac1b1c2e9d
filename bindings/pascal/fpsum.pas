{ The quickfp unit's example: prints each named file's fingerprint and size
  as quickfp -md5 does (two lines ending in CR LF), from one batch in many
  threads; a file's failure goes to standard error. Exit status 1 if any
  file failed. }
program fpsum;

{$ifdef FPC}{$mode delphi}{$endif}

uses quickfp;

var
  NextArgument: Integer = 1;
  Current: UTF8String;
  Failed: Boolean = False;

function Next(Context: Pointer; Path: PPAnsiChar): Integer; cdecl;
begin
  if NextArgument > ParamCount then
    Exit(0);
  { The text stays ours until the batch asks again. }
  Current := UTF8String(ParamStr(NextArgument));
  Inc(NextArgument);
  Path^ := PAnsiChar(Current);
  Result := 1;
end;

function Take(Context: Pointer; Path: PAnsiChar; AResult: PQuickFpResult): Integer; cdecl;
begin
  if AResult^.Status = QUICKFP_OK then
    Write(PAnsiChar(@AResult^.Fingerprint[0]), #13#10, AResult^.Size, #13#10)
  else
  begin
    WriteLn(ErrOutput, Path, ': ', QuickFpFailureText(AResult^));
    Failed := True;
  end;
  Result := 0;
end;

begin
  if quickfp_fingerprint_files(Next, Take, nil, 0) <> QUICKFP_BATCH_DONE then
    Failed := True;
  if Failed then
    Halt(1);
end.
