// Counter.m: a class with instance variables, comments and strings.
#import <Foundation/Foundation.h>

@interface Counter : NSObject
{
    int count; /* { not a body } */
    NSString *label;
}
+ (void)initialize;
- (id)initWithFrame:(NSRect)frame textContainer:(NSTextContainer *)container;
- (void)setLabel:(NSString *)aLabel;
@end

@implementation Counter
+ (void)initialize
{
    NSLog(@"-(void)fake { in a string");
}

// - (void)commentedOut;
- (id)initWithFrame:(NSRect)frame textContainer:(NSTextContainer *)container
{
    if ((self = [super init])) {
        count = 0;
        label = @"}";
    }
    return self;
}

- (void)setLabel:(NSString *)aLabel
{
    label = aLabel; /* - (void)notAMethod; */
}
@end
