// The texts of variable generation: levels, the generation UPDATE of each
// level, the field terms and the check of a typed expression.

#include <gtest/gtest.h>

#include "vargen/vargen_text.h"

namespace telv_var {
namespace {

TEST(VargenText, LevelLettersMatchExactly) {
    struct Case {
        const char* parm;
        int ilevel;
        const char* name;
    };
    // A null name marks a letter that must find no level. Matching is exact: lower case, whole
    // words and blanks on either side are refused.
    const Case cases[] = {
        {"D", 1, "District Level"}, {"B", 2, "Block Level"}, {"S", 3, "School Level"},
        {"C", 4, "Cluster Level"},  {"d", 0, nullptr},       {"District", 0, nullptr},
        {" D", 0, nullptr},         {"D ", 0, nullptr},      {"", 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.parm);
        const Level* l = level_of_letter(c.parm);
        if (!c.name) {
            EXPECT_EQ(l, nullptr);
            continue;
        }
        ASSERT_NE(l, nullptr);
        EXPECT_EQ(l->ilevel, c.ilevel);
        EXPECT_STREQ(l->name, c.name);
        // Lookup by letter and by number must give the same object, not just equal contents, since
        // pointers are compared.
        EXPECT_EQ(level_of(c.ilevel), l);
    }
    EXPECT_EQ(level_of(0), nullptr);
    EXPECT_EQ(result_statement(*level_of(3)), "Select * From Kavo2k_SchVar");
    EXPECT_EQ(result_statement(*level_of(4)), "Select * From Kavo2k_ClsVar");
}

TEST(VargenText, BlockLevelExampleToTheBlank) {
    // The blanks around the name and the expression are trimmed, but those inside the expression
    // stay. The outer Nvl stores 0 for a block whose rows give no sum.
    Generation g{" Dv3 ",
                 " Sum( Nvl( KAVO2K_POPULATION.TOT610B ,0 ) ) ",
                 {"KAVO2K_POPULATION"},
                 {"KAVO2K_POPULATION.TOT610B"}};
    EXPECT_EQ(generation_statement(*level_of(2), g),
              "Update Kavo2k_BlkVar Set Kavo2k_BlkVar.Dv3 = (Select Nvl( Sum( Nvl( "
              "KAVO2K_POPULATION.TOT610B ,0 ) ), 0 ) From KAVO2K_POPULATION Where  "
              "Kavo2k_BlkVar.BlkCd =  SubStr( KAVO2K_POPULATION.BlkCd, 1, 2 ) And  "
              "Kavo2k_BlkVar.Ac_Year = KAVO2K_POPULATION.Ac_Year And KAVO2K_POPULATION.TOT610B "
              "Is Not Null And KAVO2K_POPULATION.TOT610B <> 0 ) ");
}

TEST(VargenText, EachLevelJoinsItsTablesByKeyAndYear) {
    // At district level the expression is not wrapped in Nvl, unlike the other levels. Each table
    // brings its own pair of joins, on the first four characters of its key and on the year. The
    // population table is joined by BlkCd and the other by SchCode. The blank after
    // "kavo2k_population " is carried into the statement.
    Generation g{
        "Dv2", "x", {"kavo2kv_enrolage", "kavo2k_population "}, {"kavo2kv_enrolage.TOTBOYS"}};
    EXPECT_EQ(generation_statement(*level_of(1), g),
              "Update Kavo2k_DistVar Set Kavo2k_DistVar.Dv2 = (Select x From kavo2kv_enrolage, "
              "kavo2k_population  Where  Kavo2k_DistVar.DistCode =  SubStr( "
              "kavo2kv_enrolage.SchCode, 1, 4 ) And  Kavo2k_DistVar.Ac_Year = "
              "kavo2kv_enrolage.Ac_Year And  Kavo2k_DistVar.DistCode =  SubStr( "
              "kavo2k_population .BlkCd, 1, 4 ) And  Kavo2k_DistVar.Ac_Year = "
              "kavo2k_population .Ac_Year And kavo2kv_enrolage.TOTBOYS Is Not Null And "
              "kavo2kv_enrolage.TOTBOYS <> 0 ) ");
    // The same generation at two levels shows the difference in filters: the cluster level leaves
    // out rows where the field is 0, while the school level leaves out just the nulls. Both
    // compare the whole key without SubStr.
    Generation one{"Dv2", "x", {"kavo2kv_enrolage"}, {"kavo2kv_enrolage.TOTBOYS"}};
    EXPECT_EQ(generation_statement(*level_of(4), one),
              "Update Kavo2k_ClsVar Set Kavo2k_ClsVar.Dv2 = (Select Nvl( x, 0 ) From "
              "kavo2kv_enrolage Where  Kavo2k_ClsVar.ClCode =  kavo2kv_enrolage.ClCode And  "
              "Kavo2k_ClsVar.Ac_Year = kavo2kv_enrolage.Ac_Year And kavo2kv_enrolage.TOTBOYS Is "
              "Not Null And kavo2kv_enrolage.TOTBOYS <> 0 ) ");
    EXPECT_EQ(generation_statement(*level_of(3), one),
              "Update Kavo2k_SchVar Set Kavo2k_SchVar.Dv2 = (Select Nvl( x, 0 ) From "
              "kavo2kv_enrolage Where  Kavo2k_SchVar.SchCode = kavo2kv_enrolage.SchCode And  "
              "Kavo2k_SchVar.Ac_Year = kavo2kv_enrolage.Ac_Year And kavo2kv_enrolage.TOTBOYS Is "
              "Not Null ) ");
}

TEST(VargenText, SchoolLevelRefusesThePopulationTableAndEmptyListsShrink) {
    // The refused table stands second, with blanks around it and in mixed case, so the check has
    // to go through the list, trim and ignore case. An empty statement is the sign of refusal.
    Generation pop{"Dv1", "x", {"a_table", " Kavo2k_Population "}, {}};
    EXPECT_EQ(generation_statement(*level_of(3), pop), "");
    EXPECT_NE(generation_statement(*level_of(2), pop), "");
    EXPECT_TRUE(is_population_table("  kavo2k_POPULATION"));
    EXPECT_FALSE(is_population_table("kavo2k_population2"));

    // With no tables there is nothing to join, and the text ends in the incomplete "From  Wh". It
    // is not empty, so a caller cannot take emptiness as the sign of a missing table.
    Generation typed{"Dv1", "1 + 2", {}, {}};
    EXPECT_EQ(generation_statement(*level_of(1), typed),
              "Update Kavo2k_DistVar Set Kavo2k_DistVar.Dv1 = (Select 1 + 2 From  Wh) ");
}

TEST(VargenText, FieldTermsByLevel) {
    // Levels with many schools to a row sum the field; the school level uses the plain value.
    // Number 0, which is no level, gives an empty term, so a picked field adds nothing.
    EXPECT_EQ(field_term(1, " T ", "C"), " Sum( Nvl( T.C ,0 ) ) ");
    EXPECT_EQ(field_term(2, "T", "C"), " Sum( Nvl( T.C ,0 ) ) ");
    EXPECT_EQ(field_term(4, "T", "C"), " Sum( Nvl( T.C ,0 ) ) ");
    EXPECT_EQ(field_term(3, "T", " C "), " Nvl( T.C ,0 ) ");
    EXPECT_EQ(field_term(0, "T", "C"), "");
}

TEST(VargenText, ExpressionCheckKeepsArithmeticAndRefusesWhatLeavesIt) {
    // These come close to a refusal: a semicolon inside quotes, two minus signs parted by a blank,
    // In followed by a parenthesis, and names that merely contain From or Select. An empty
    // expression passes here too; the window tests for that separately.
    const char* accepted[] = {
        " Sum( Nvl( kavo2kv_enrolage.TOTBOYS ,0 ) ) / 2 ^ 3",
        "Round( Sum( a.b ) * 100.5, 2 ) - (1 - -3)",
        "Decode( a.b, 1, 'x;y', 2 ) + \"Quoted\"",
        "Case When a.b In (1, 2) Then 1 Else 0 End",
        "Sum( a.Fromage + a.Selected )",
        "",
    };
    for (const char* e : accepted) EXPECT_EQ(expression_refusal(e), "") << e;

    // The second member is a fragment that the refusal must contain, so the wording around it may
    // change.
    struct Refused {
        const char* expression;
        const char* says;
    };
    // Counting parentheses is not enough: "1 ) , Dv2 = ( 2" has one of each, but closes before it
    // opens. In is refused when a name follows it, and also when nothing does.
    const Refused refused[] = {
        {"1; Delete From Kavo2k_Master", "\";\""},
        {"1 ;", "\";\""},
        {"1 -- the rest", "comments"},
        {"1 /* hidden */", "comments"},
        {"(Select Max( Dv1 ) From Kavo2k_SchVar)", "other tables"},
        {"1 from Kavo2k_Master, ", "other tables"},
        {"a.b In Kavo2k_Master", "other tables"},
        {"a.b IN", "other tables"},
        {"Sum( a.b", "parentheses"},
        {"1 ) , Dv2 = ( 2", "parentheses"},
        {"'unclosed", "quote"},
        {"\"unclosed", "quote"},
    };
    for (const Refused& r : refused) {
        const std::string why = expression_refusal(r.expression);
        EXPECT_NE(why.find(r.says), std::string::npos) << r.expression << ": " << why;
    }
}

}  // namespace
}  // namespace telv_var
