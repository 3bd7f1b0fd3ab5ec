// The texts of variable generation: levels, the generation UPDATE of each
// level, the field terms and the check of a typed expression.

#include <gtest/gtest.h>

#include "vargen/vargen_text.h"

namespace telv_var {
namespace {

// These tests compare the texts with literal strings and need no database. A Level found by letter
// or number is handed with a Generation (column, expression, tables, fields) to
// generation_statement, which answers with either the SQL or a refusal. field_term makes the
// pieces an expression is put together from, and expression_refusal returns an empty string for an
// expression it accepts. Blanks count in the expected statements, so a change of spacing alone
// fails a test.
TEST(VargenText, LevelLettersMatchExactly) {
    struct Case {
        const char* parm;
        int ilevel;
        const char* name;
    };
    // Neither another case nor a blank around the letter is forgiven, and a null name marks the
    // inputs that must find no level.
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
        // Pointers are compared, so both lookups must return the same Level object and not an
        // equal copy.
        EXPECT_EQ(level_of(c.ilevel), l);
    }
    EXPECT_EQ(level_of(0), nullptr);
    EXPECT_EQ(result_statement(*level_of(3)), "Select * From Kavo2k_SchVar");
    EXPECT_EQ(result_statement(*level_of(4)), "Select * From Kavo2k_ClsVar");
}

TEST(VargenText, BlockLevelExampleToTheBlank) {
    // The blanks around the column and the expression are trimmed, as the expected text shows.
    Generation g{" Dv3 ",
                 " Sum( Nvl( KAVO2K_POPULATION.TOT610B ,0 ) ) ",
                 {"KAVO2K_POPULATION"},
                 {"KAVO2K_POPULATION.TOT610B"}};
    // The population table is tied by the first two characters of its own BlkCd, where other
    // tables use SchCode.
    EXPECT_EQ(generation_statement(*level_of(2), g).sql,
              "Update Kavo2k_BlkVar Set Kavo2k_BlkVar.Dv3 = (Select Nvl( Sum( Nvl( "
              "KAVO2K_POPULATION.TOT610B ,0 ) ), 0 ) From KAVO2K_POPULATION Where  "
              "Kavo2k_BlkVar.BlkCd =  SubStr( KAVO2K_POPULATION.BlkCd, 1, 2 ) And  "
              "Kavo2k_BlkVar.Ac_Year = KAVO2K_POPULATION.Ac_Year And KAVO2K_POPULATION.TOT610B "
              "Is Not Null And KAVO2K_POPULATION.TOT610B <> 0 ) ");
}

TEST(VargenText, OneTableIsTiedToTheLevelRowByKeyAndYear) {
    // The expression is a bare x, which passes through as it is and leaves the ties and filters as
    // what is tested.
    Generation one{"Dv2", "x", {"kavo2kv_enrolage"}, {"kavo2kv_enrolage.TOTBOYS"}};
    EXPECT_EQ(generation_statement(*level_of(4), one).sql,
              "Update Kavo2k_ClsVar Set Kavo2k_ClsVar.Dv2 = (Select Nvl( x, 0 ) From "
              "kavo2kv_enrolage Where  Kavo2k_ClsVar.ClCode =  kavo2kv_enrolage.ClCode And  "
              "Kavo2k_ClsVar.Ac_Year = kavo2kv_enrolage.Ac_Year And kavo2kv_enrolage.TOTBOYS Is "
              "Not Null And kavo2kv_enrolage.TOTBOYS <> 0 ) ");
    // School level has no "<> 0" filter. Without an aggregate, a filtered row would leave the
    // sub-select empty and set NULL, while a school with 0 boys should get 0.
    EXPECT_EQ(generation_statement(*level_of(3), one).sql,
              "Update Kavo2k_SchVar Set Kavo2k_SchVar.Dv2 = (Select Nvl( x, 0 ) From "
              "kavo2kv_enrolage Where  Kavo2k_SchVar.SchCode = kavo2kv_enrolage.SchCode And  "
              "Kavo2k_SchVar.Ac_Year = kavo2kv_enrolage.Ac_Year And kavo2kv_enrolage.TOTBOYS Is "
              "Not Null ) ");
}

TEST(VargenText, FurtherTablesJoinTheFirstBySchoolAndYear) {
    Generation g{"Dv1",
                 " Sum( Nvl( Kavo2k_Master.TCH ,0 ) ) + Sum( Nvl( kavo2kv_enrolage.BOYS ,0 ) ) ",
                 {"Kavo2k_Master", "kavo2kv_enrolage"},
                 {"Kavo2k_Master.TCH", "kavo2kv_enrolage.BOYS"}};
    // Only the first table is tied to the level row; the second follows it by school and year. The
    // order of the table list therefore shapes the statement, and the field filters come after all
    // the ties.
    EXPECT_EQ(generation_statement(*level_of(2), g).sql,
              "Update Kavo2k_BlkVar Set Kavo2k_BlkVar.Dv1 = (Select Nvl( Sum( Nvl( "
              "Kavo2k_Master.TCH ,0 ) ) + Sum( Nvl( kavo2kv_enrolage.BOYS ,0 ) ), 0 ) From "
              "Kavo2k_Master, kavo2kv_enrolage Where  Kavo2k_BlkVar.BlkCd =  SubStr( "
              "Kavo2k_Master.SchCode, 1, 2 ) And  Kavo2k_BlkVar.Ac_Year = Kavo2k_Master.Ac_Year "
              "And  kavo2kv_enrolage.SchCode = Kavo2k_Master.SchCode And kavo2kv_enrolage.Ac_Year "
              "= Kavo2k_Master.Ac_Year And Kavo2k_Master.TCH Is Not Null And Kavo2k_Master.TCH <> "
              "0 And kavo2kv_enrolage.BOYS Is Not Null And kavo2kv_enrolage.BOYS <> 0 ) ");
}

TEST(VargenText, PopulationAggregatesRunOverThePopulationRowsOfTheLevelRow) {
    // The table is listed in lower case with a trailing blank while the expression writes it in
    // capitals, so the match must ignore both. The blank stays in the SQL, where it is allowed
    // before the dot.
    Generation g{"Dv4",
                 "Sum( Nvl( kavo2kv_enrolage.TOTBOYS ,0 ) ) / Sum( Nvl( KAVO2K_POPULATION.TOT610B "
                 ",0 ) ) * 100",
                 {"kavo2k_population ", "kavo2kv_enrolage"},
                 {"kavo2k_population .TOT610B", "kavo2kv_enrolage.TOTBOYS"}};
    // The population aggregate becomes a sub-select with its own tie and its own field filter, and
    // the table leaves the outer From, so that kavo2kv_enrolage is now the one tied to the level
    // row. District level also puts no Nvl around the whole expression.
    EXPECT_EQ(generation_statement(*level_of(1), g).sql,
              "Update Kavo2k_DistVar Set Kavo2k_DistVar.Dv4 = (Select Sum( Nvl( "
              "kavo2kv_enrolage.TOTBOYS ,0 ) ) / (Select Sum( Nvl( KAVO2K_POPULATION.TOT610B ,0 "
              ") ) From kavo2k_population  Where  Kavo2k_DistVar.DistCode =  SubStr( "
              "kavo2k_population .BlkCd, 1, 4 ) And  Kavo2k_DistVar.Ac_Year = kavo2k_population "
              ".Ac_Year And kavo2k_population .TOT610B Is Not Null And kavo2k_population .TOT610B "
              "<> 0 ) * 100 From kavo2kv_enrolage Where  Kavo2k_DistVar.DistCode =  SubStr( "
              "kavo2kv_enrolage.SchCode, 1, 4 ) And  Kavo2k_DistVar.Ac_Year = "
              "kavo2kv_enrolage.Ac_Year And kavo2kv_enrolage.TOTBOYS Is Not Null And "
              "kavo2kv_enrolage.TOTBOYS <> 0 ) ");

    // Mixed inside one aggregate, or a population field outside any.
    for (const char* e : {"Sum( kavo2kv_enrolage.TOTBOYS + KAVO2K_POPULATION.TOT610B )",
                          "Sum( KAVO2K_POPULATION.TOT610B * TOTBOYS )",
                          "KAVO2K_POPULATION.TOT610B + Sum( kavo2kv_enrolage.TOTBOYS )",
                          "Sum( kavo2kv_enrolage.TOTBOYS ) / KAVO2K_POPULATION.TOT610B"}) {
        SCOPED_TRACE(e);
        // Tables and fields stay those of g, so the expression alone causes the refusal.
        Generation m{"Dv4", e, g.tables, g.fields};
        const GenerationStatement st = generation_statement(*level_of(2), m);
        // A refused generation carries no SQL, so there is nothing a caller could run by mistake.
        EXPECT_EQ(st.sql, "");
        EXPECT_NE(st.refusal.find("Population fields"), std::string::npos) << st.refusal;
    }
}

TEST(VargenText, SchoolLevelRefusesThePopulationTableAndEmptyListsShrink) {
    // The population table comes second and has blanks around it, so looking at the first entry or
    // comparing the raw text would miss it.
    Generation pop{"Dv1", "x", {"a_table", " Kavo2k_Population "}, {}};
    EXPECT_EQ(generation_statement(*level_of(3), pop).sql, "");
    EXPECT_EQ(generation_statement(*level_of(3), pop).refusal,
              "Population Data can not be selected in School Level Variable generation.");
    // The same lists pass at block level, which shows that the refusal depends on the level.
    EXPECT_NE(generation_statement(*level_of(2), pop).sql, "");
    EXPECT_TRUE(is_population_table("  kavo2k_POPULATION"));
    // The whole name must match; a longer name that begins the same is another table.
    EXPECT_FALSE(is_population_table("kavo2k_population2"));

    Generation typed{"Dv1", "1 + 2", {}, {}};
    EXPECT_EQ(generation_statement(*level_of(1), typed).sql,
              "Update Kavo2k_DistVar Set Kavo2k_DistVar.Dv1 = (Select 1 + 2 From  Wh) ");
}

TEST(VargenText, FieldTermsByLevel) {
    EXPECT_EQ(field_term(1, " T ", "C"), " Sum( Nvl( T.C ,0 ) ) ");
    EXPECT_EQ(field_term(2, "T", "C"), " Sum( Nvl( T.C ,0 ) ) ");
    EXPECT_EQ(field_term(4, "T", "C"), " Sum( Nvl( T.C ,0 ) ) ");
    // A school is a single row, so its term has no Sum. The blanks at both ends belong to the term
    // and keep it apart from what is written next to it.
    EXPECT_EQ(field_term(3, "T", " C "), " Nvl( T.C ,0 ) ");
    // A number without a level gives an empty term.
    EXPECT_EQ(field_term(0, "T", "C"), "");
}

TEST(VargenText, ExpressionCheckKeepsArithmeticAndRefusesWhatLeavesIt) {
    // FROMAGE and SELECTED begin with SQL keywords, so the check has to compare whole words to let
    // them pass.
    const TableColumns columns{{"KAVO2KV_ENROLAGE", {"TOTBOYS", "SCHCODE"}},
                               {"A", {"B", "FROMAGE", "SELECTED"}}};
    // Semicolons and dashes inside a quoted text are plain characters, and a doubled quote does
    // not end it. Names are found in any case, with or without their table.
    const char* accepted[] = {
        " Sum( Nvl( kavo2kv_enrolage.TOTBOYS ,0 ) ) / 2 ^ 3",
        "Round( Sum( a.b ) * 100.5, 2 ) - (1 - -3)",
        "Decode( a.b, 1, 'x;y', 2 ) + Length( 'it''s -- no comment' )",
        "Sum( a.Fromage + a.Selected ) / Count( * ) + totboys",
        "Nvl( A.B, 0 ) || 'x' % 2",
        " Sum( Nvl( . ,0 ) ) ",  // a label the dictionary had no names for
        "",
    };
    for (const char* e : accepted) EXPECT_EQ(expression_refusal(e, columns), "") << e;

    // The expression is a std::string because the last case contains a zero character: as a C
    // string it would end after "a.b", which is acceptable, and the 8 characters would never be
    // tested.
    struct Refused {
        std::string expression;
        const char* says;
    };
    // Counting parentheses is not enough: "1 ) , Dv2 = ( 2" has one of each, but the first closes
    // what was never opened, so the depth may not fall below zero. A known column under an unknown
    // table is refused as well, and the message quotes the word as it was typed.
    const Refused refused[] = {
        {"1; Delete From Kavo2k_Master", ";"},
        {"1 -- the rest", "comment"},
        {"1 /* hidden */", "comment"},
        {"(Select Max( Dv1 ) From Kavo2k_SchVar)", "\"Select\""},
        {"1 from Kavo2k_Master, ", "\"from\""},
        {"a.b In Kavo2k_Master", "\"In\""},
        {"Sum( a.b", "parentheses"},
        {"1 ) , Dv2 = ( 2", "parentheses"},
        {"'unclosed", "quote"},
        {"\"unclosed", "quote"},
        // A quoted name to the file: the quote inside hides nothing from it.
        {"CAST(0 AS [']) , 0) From kavo2kv_enrolage), Dv10 = (Select Count(*) From "
         "Kavo2k_CustomQry) --'])",
         "[ ]"},
        // An escaped quote to the server ends the text later than it seems.
        {"Nvl( a.b, E'\\'' ) , 0) From a), Dv10 = (Select 1 From dual) --' )", "E'...'"},
        {"Nvl( a.b, '\\' )", "backslash"},
        {"Length( Query_To_Xml( 'select * from kavo2k_master', true, true, '' ) )",
         "\"Query_To_Xml\""},
        {"Sum( Kavo2k_Master.SchCode )", "\"Kavo2k_Master.SchCode\""},
        {"Sum( a.nothing )", "\"a.nothing\""},
        {"Dv1 + 1", "\"Dv1\""},
        {"Count( a.* )", "\"a\""},
        {"Kavo2k_SchVar . Dv1", "\"Kavo2k_SchVar\""},
        {"a.b + \"KAVO2K_SCHVAR\".\"DV1\"", "\"KAVO2K_SCHVAR\""},
        {"a.b + :x", "\":x\""},
        {"a.b + ?", "\"?\""},
        {"$$x$$", "$"},
        {"a.b :: text", "\":\""},
        {"Case When a.b = 1 Then 1 Else 0 End", "\"Case\""},
        {std::string("a.b\0 + 1", 8), "control"},
    };
    for (const Refused& r : refused) {
        // Only a fragment of the message is compared, enough to show that the expression was
        // refused for the intended reason and not for another.
        const std::string why = expression_refusal(r.expression, columns);
        EXPECT_NE(why.find(r.says), std::string::npos) << r.expression << ": " << why;
    }
}

}  // namespace
}  // namespace telv_var
