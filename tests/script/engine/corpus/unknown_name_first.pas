// exit: 1
// The first name the script looks for beyond its own is unknown: the same message as
// anywhere else, though nothing of the library was read before it.
procedure Main;
begin
  Undeclared(1);
end;
