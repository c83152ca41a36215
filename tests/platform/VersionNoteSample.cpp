// A program that only carries a version note (nuvato_embed_version), for
// ExeVersionInfoTest.
int main()
{
    return 0;
}
