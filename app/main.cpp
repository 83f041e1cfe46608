// Placeholder entry point until the window layer lands.
int main()
{
    return 0;
}
