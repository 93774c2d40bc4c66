/*
 * Checks that class ID 109 belongs to CGProgram with base class 49, that an object created through
 * the ID starts unnamed, and that raw script text reads back unchanged.
 */
#include "Runtime/shaders/CGProgram.h"

#include <gtest/gtest.h>

TEST(CGProgram, ClassAndDeclaredName)
{
    RegisterObjectClass<CGProgram>();
    InitAllClassRecords();
    EXPECT_STREQ(ClassNameOf(109), "CGProgram");
    EXPECT_EQ(BaseClassIDOf(109), 49);
    Object* o = CreateObjectByClassID(109);
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->ClassIDOf(), 109);
    CGProgram* p = static_cast<CGProgram*>(o);
    EXPECT_EQ(p->GetDeclaredName(), "");
    p->SetScriptRaw("program text");
    EXPECT_EQ(p->GetScript(), "program text");
    DestroySingleObject(o);
}
