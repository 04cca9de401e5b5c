#include "Quarivo/tests/FormViewsTestSupport.h"
#include "Platform/Core/Values/Number.h"

#include <gtest/gtest.h>

// Design mode is the window's answer, also by name; a view finds the nearest carrier above it,
// never itself, and none outside a carrier.
TEST(FormDesignMode, ViewsAskTheirWindowAndFindTheCarrierAboveThem)
{
    ensureQuarivo();
    auto window = make<DesignModeTestWindow>(Rect {0, 0, 200, 100}, 0u);
    auto outer = make<ComponentCarrierTestView>(Rect {0, 0, 200, 100});
    auto inner = make<ComponentCarrierTestView>(Rect {0, 0, 100, 50});
    auto control = make<View>(Rect {0, 0, 20, 20});
    window->contentView()->addSubview(*outer);
    outer->addSubview(*inner);
    inner->addSubview(*control);

    EXPECT_FALSE(isInDesignMode(*control));
    window->designing = true;
    EXPECT_TRUE(isInDesignMode(*control));
    EXPECT_TRUE(as<Number>(window->perform(Selector("designMode")))->boolValue());
    EXPECT_FALSE(isInDesignMode(*make<View>()));

    EXPECT_EQ(componentCarrierOfView(*control), inner.get());
    EXPECT_EQ(componentCarrierOfView(*inner), outer.get());
    EXPECT_EQ(componentCarrierOfView(*outer), nullptr);
}
