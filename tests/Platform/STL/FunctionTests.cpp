// Callables: binders of each arity, function, procedure, the lambda binder's other slots.

#include "StlTestSupport.h"

#include "Platform/STL/stl_function.h"

#include <string>

namespace {

using zptest::PlatformTest;
using FunctionTest = PlatformTest;

struct Counter
{
    int total = 0;
    int Add0() { return total += 1; }
    int Add1(int a) { return total += a; }
    int Add2(int a, int b) { return total += a + b; }
    int Add3(int a, int b, int c) { return total += a + b + c; }
    int Add4(int a, int b, int c, int d) { return total += a + b + c + d; }
    int Add5(int a, int b, int c, int d, int e) { return total += a + b + c + d + e; }
    int Peek(int a) const { return total * 100 + a; }
    void Keep(const zp::shared_ptr<int>& p) { seen = p.use_count(); }
    int seen = 0;
};

int Twice(int a)
{
    return 2 * a;
}

TEST_F(FunctionTest, MembersOfEveryArityAreCalled)
{
    Counter c;
    zp::function<int> f0(&c, &Counter::Add0);
    zp::function<int, int> f1(&c, &Counter::Add1);
    zp::function<int, int, int> f2(&c, &Counter::Add2);
    zp::function<int, int, int, int> f3(&c, &Counter::Add3);
    zp::function<int, int, int, int, int> f4(&c, &Counter::Add4);
    zp::function<int, int, int, int, int, int> f5(&c, &Counter::Add5);
    EXPECT_EQ(f0(), 1);
    EXPECT_EQ(f1(2), 3);
    EXPECT_EQ(f2(1, 1), 5);
    EXPECT_EQ(f3(1, 1, 1), 8);
    EXPECT_EQ(f4(1, 1, 1, 1), 12);
    EXPECT_EQ(f5(1, 1, 1, 1, 1), 17);
    EXPECT_EQ(f5.GetObject(), &c);
}

TEST_F(FunctionTest, ConstMembersPlainFunctionsAndLambdas)
{
    Counter c;
    c.total = 3;
    zp::function<int, int> peek(&c, &Counter::Peek);
    EXPECT_EQ(peek(4), 304);
    zp::function<int, int> plain(&Twice);
    EXPECT_EQ(plain(21), 42);
    int base = 10;
    zp::function<int, int> lambda([base](int a) { return base + a; });
    EXPECT_EQ(lambda(5), 15);
    EXPECT_EQ(lambda(6), 16); // called twice with the same binder
    zp::function<int, int> copy = lambda;
    EXPECT_EQ(copy._binder_ptr(), lambda._binder_ptr()); // copies share the binder
    EXPECT_EQ(copy(1), 11);
}

TEST_F(FunctionTest, EmptyFunctionAnswersDefault)
{
    zp::function<int, int> f;
    EXPECT_TRUE(f.empty());
    EXPECT_EQ(f.GetObject(), nullptr);
    EXPECT_EQ(f(3), 0);
}

TEST_F(FunctionTest, LambdaBinderOtherArityReturnsDefaultWithoutCalling)
{
    int calls = 0;
    auto lambda = [&calls](int, int) {
        ++calls;
        return true;
    };
    zp::_lambda_binder<decltype(lambda), bool, int, int, int> binder(lambda);
    EXPECT_FALSE(binder._call3(1, 2, 3));
    EXPECT_EQ(calls, 0);
    EXPECT_TRUE(binder._call2(1, 2));
    EXPECT_EQ(calls, 1);
}

TEST_F(FunctionTest, UnboundArityReportsAssertionAndContinues)
{
    Counter c;
    zp::_binder<Counter, int, int, int> binder(&c);
    binder._set(&Counter::Add1);
    EXPECT_EQ(binder._call2(1, 2), 0);
    EXPECT_EQ(zptest::LinesWith("_f2 || _f2_const").size(), 1u);
    EXPECT_EQ(binder._call1(4), 4);
}

TEST_F(FunctionTest, ProcedureRunsTwiceWithFreshCopiesOfBoundArguments)
{
    Counter c;
    auto shared = zp::make_shared<int>(5);
    zp::procedure<void> keep(&c, &Counter::Keep, shared);
    EXPECT_EQ(shared.use_count(), 2); // the procedure's stored copy
    keep();
    EXPECT_EQ(c.seen, 3); // the stored copy, the call's copy and ours
    EXPECT_EQ(shared.use_count(), 2);
    c.seen = 0;
    keep();
    EXPECT_EQ(c.seen, 3);
    EXPECT_EQ(shared.use_count(), 2);
    keep.reset();
    EXPECT_EQ(shared.use_count(), 1);
}

TEST_F(FunctionTest, ProceduresOfMembersFunctionsAndLambdas)
{
    Counter c;
    zp::procedure<int> add(&c, &Counter::Add2, 2, 3);
    EXPECT_EQ(add(), 5);
    EXPECT_EQ(add(), 10);
    zp::procedure<int> peek(&c, &Counter::Peek, 1);
    EXPECT_EQ(peek(), 1001);
    zp::procedure<int> plain(&Twice, 8);
    EXPECT_EQ(plain(), 16);
    std::string text = "ab";
    zp::procedure<int> lambda([](const std::string& s, int k) { return int(s.size()) * k; }, text,
                              3);
    text.clear(); // the procedure keeps its own copy
    EXPECT_EQ(lambda(), 6);
    EXPECT_EQ(lambda(), 6);
    EXPECT_EQ(add.GetObject(), &c);
}

TEST_F(FunctionTest, ProcedureWithWeakTargetDoesNothingOnceTargetIsGone)
{
    int calls = 0;
    auto target = zp::make_shared<int>(1);
    zp::weak_ptr<int> weak = target;
    zp::procedure<void> later(
        [&calls](const zp::weak_ptr<int>& w) {
            if (auto p = w.Lock())
                ++calls;
        },
        weak);
    later();
    target.reset();
    later();
    EXPECT_EQ(calls, 1);
}

TEST_F(FunctionTest, FailedAllocationGivesEmptyCallables)
{
    Counter c;
    zptest::FailAllocScope fail(0);
    zp::function<int, int> f(&c, &Counter::Add1);
    zp::procedure<int> p(&c, &Counter::Add1, 1);
    EXPECT_TRUE(f.empty());
    EXPECT_TRUE(p.empty());
}

} // namespace
