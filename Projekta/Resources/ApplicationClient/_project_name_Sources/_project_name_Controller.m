#import "_project_name_Controller.h"

@implementation _project_name_Controller
- (void)run
{
    NSLog(@"<KEY:projectName> runs");
}
@end
