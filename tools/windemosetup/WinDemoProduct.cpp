// A product executable of the family for the Windows road's demo: it does nothing; what
// counts is its version resource, which the installer reads back after a setup ran.
int main()
{
    return 0;
}
