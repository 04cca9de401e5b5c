#import "_project_name_Sources/_project_name_Controller.h"

int main(int argc, const char *argv[])
{
    NSAutoreleasePool *pool = [NSAutoreleasePool new];
    [[_project_name_Controller new] run];
    [pool release];
    return 0;
}
