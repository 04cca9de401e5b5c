#import <Foundation/Foundation.h>

// The controller of <KEY:projectName>.
@interface _project_name_Controller : NSObject
- (void)run;
@end
