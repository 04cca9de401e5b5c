@interface A : B
{ int x; }
- (void)a:(int)x b:(id)y;
@end
"open \" 'c' /* x */ // y
