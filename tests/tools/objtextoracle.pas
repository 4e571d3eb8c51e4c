{ Independent oracle for the object text form: converts object text to the
  binary object stream with Free Pascal's own converter. }
program objtextoracle;
{$mode objfpc}{$H+}
uses Classes, SysUtils;
var
  input, output: TFileStream;
begin
  input := TFileStream.Create(ParamStr(1), fmOpenRead);
  output := TFileStream.Create(ParamStr(2), fmCreate);
  try
    ObjectTextToBinary(input, output);
  finally
    input.Free;
    output.Free;
  end;
end.
