// The Block page helpers of the fill tests, built into this program too.
#include "../blocks/block_pages.cpp"
