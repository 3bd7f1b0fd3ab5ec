// Every statement the system sends to the database, run on the demo schema.
// Where a window binds a value, the case binds a plausible one; where it
// pastes names into a text, the case pastes names of the demo database.
// Each case runs on its own copy of the demo database.

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "tests/data/fixtures.h"

namespace telvane_data_test {
namespace {

enum class Expect {
    Rows,   // succeeds and gives at least one row
    Runs,   // succeeds; the number of rows proves nothing here
    Fails,  // the database refuses it, as the system relies on
};

struct Case {
    const char* name;
    std::vector<std::string> setup;  // run first, each must succeed
    std::string sql;
    rt::db::Binds binds;
    Expect expect;
    std::string check;  // optional: a SELECT COUNT(*) that must be above 0 afterwards
};

const std::string kMasterWhere = " Where  Kavo2k_VMstrSch.SchCode = Kavo2k_Master.SchCode  ";

const Case kCases[] = {
    // Data-dictionary report definitions.
    {"d_table_list", {}, "SELECT DISTINCT pbc_tnam FROM Kavo2k_Query", {}, Expect::Rows, ""},
    {"d_column_list",
     {},
     "SELECT DISTINCT pbc_cnam, pbc_labl, pbc_tnam, pbc_type FROM Kavo2k_Query WHERE pbc_tnam = ? "
     "AND pbc_cnam NOT IN (SELECT pbc_cnam FROM marl_query WHERE pbc_tnam = ?)",
     {"Kavo2k_Master", "Kavo2k_Master"},
     Expect::Rows,
     ""},
    {"dw_common_query_var",
     {},
     "SELECT pbc_tnam, pbc_cnam, pbc_labl, pbc_type, pbc_mnuopt, pbc_cmnt FROM marl_query ORDER BY "
     "pbc_tnam ASC, pbc_cnam ASC",
     {},
     Expect::Rows,
     ""},
    {"dw_query_info",
     {},
     "SELECT pbc_tnam, pbc_cnam, pbc_labl, pbc_type, pbc_mnuopt FROM Kavo2k_Query ORDER BY "
     "pbc_mnuopt ASC",
     {},
     Expect::Rows,
     ""},
    {"dw_tbldefin",
     {},
     "SELECT colname, collabel, coltype, colwidth, coldecml, colcmnt, coladded FROM "
     "kavo2k_genbdict",
     {},
     Expect::Rows,
     ""},
    {"dw_varqry",
     {},
     "SELECT colname, collabel, coltype, colwidth, coldecml FROM kavo2k_genbdict",
     {},
     Expect::Rows,
     ""},

    // Query builder: labels, description, lookups.
    {"builder_labels", {}, "Select Distinct Pbc_Labl FROM Kavo2k_Query ", {}, Expect::Rows, ""},
    {"builder_description",
     {},
     "Select PBC_CMNT From KAVO2K_QUERY Where LTrim ( RTrim ( PBC_LABL ) ) = ?",
     {"School name"},
     Expect::Rows,
     ""},
    {"condition_table_lookup",
     {},
     "select pbc_tnam ,pbc_cnam from kavo2k_query where Upper ( LTrim ( RTrim ( pbc_labl ) ) ) "
     "=Upper ( LTrim ( RTrim ( ? ) ) ) ",
     {"  academic YEAR "},
     Expect::Rows,
     ""},
    {"condition_line_lookup",
     {},
     "select pbc_tnam ,pbc_cnam ,pbc_type from kavo2k_query where Upper ( LTrim ( RTrim ( "
     "pbc_labl ) ) ) =Upper ( LTrim ( RTrim ( ? ) ) ) ",
     {"Teacher's name"},
     Expect::Rows,
     ""},
    {"generate_lookup",
     {},
     "Select Pbc_TNam ,Pbc_CNam From Kavo2k_Query Where RTrim ( Pbc_Labl ) = ?",
     {"Enrolment class 1 boys"},
     Expect::Rows,
     ""},

    // The SELECT texts the builder assembles (the three shapes of its joins).
    {"generated_year_and_order",
     {},
     "Select Distinct Kavo2k_Master.schname, Kavo2k_Block.BlkCd, Kavo2k_Cluster.Cl_Code From "
     "Kavo2k_Block, Kavo2k_Cluster, Kavo2k_Master,  Kavo2k_VMstrSch  Where  SubStr( "
     "Kavo2k_VMstrSch.SchCode, 1, 2 ) = Kavo2k_Block.BlkCd And  Kavo2k_Master.ClCode = "
     "Kavo2k_Cluster.Cl_Code And  Kavo2k_VMstrSch.SchCode = Kavo2k_Master.SchCode And "
     "Kavo2k_Master.AC_YEAR   =  '1996-97' And Kavo2k_Cluster.Ac_Year = '1996-97'  And "
     "Kavo2k_Master.Ac_Year = '1996-97'   Order By Kavo2k_Master.schname Desc ",
     {},
     Expect::Rows,
     ""},
    {"generated_plain",
     {},
     "Select Distinct Kavo2k_Master.schname From Kavo2k_Master,  Kavo2k_VMstrSch " + kMasterWhere,
     {},
     Expect::Rows,
     ""},
    {"generated_cluster_brings_master",
     {},
     "Select Distinct kavo2k_teacher.tchname, Kavo2k_Cluster.Cl_Code From Kavo2k_Cluster, "
     "Kavo2k_Master, kavo2k_teacher,  Kavo2k_VMstrSch  Where  Kavo2k_Master.ClCode = "
     "Kavo2k_Cluster.Cl_Code And  Kavo2k_VMstrSch.SchCode = kavo2k_teacher.SchCode   Order By "
     "kavo2k_teacher.tchname Asc ",
     {},
     Expect::Rows,
     ""},
    {"generated_village_and_condition",
     {},
     "Select Distinct Kavo2k_Village.VilName, kavo2kv_enrolage.C1B From Kavo2k_Village, "
     "kavo2kv_enrolage,  Kavo2k_VMstrSch  Where  SubStr( Kavo2k_VMstrSch.SchCode, 1, 5 ) = "
     "Kavo2k_Village.VilCode And  Kavo2k_VMstrSch.SchCode = kavo2kv_enrolage.SchCode And "
     "kavo2kv_enrolage.C1B   >  10 ",
     {},
     Expect::Rows,
     ""},
    // A condition on a derived variable names a table the FROM list lacks.
    {"generated_derived_variable",
     {},
     "Select Distinct Kavo2k_Master.schname From Kavo2k_Master,  Kavo2k_VMstrSch " +
         kMasterWhere.substr(0, kMasterWhere.size() - 1) + "And Testfile.Dv1  >  3 ",
     {},
     Expect::Fails,
     ""},
    {"generated_quoted_value",
     {},
     "Select Distinct Kavo2k_Master.schname From Kavo2k_Master,  Kavo2k_VMstrSch  Where  "
     "Kavo2k_VMstrSch.SchCode = Kavo2k_Master.SchCode And Kavo2k_Master.schname  Like  "
     "'%Mary''s%' ",
     {},
     Expect::Rows,
     ""},
    {"generated_no_table",
     {},
     "Select Distinct  From  Kavo2k_VMstrSch  Wh ",
     {},
     Expect::Fails,
     ""},

    // Keeping a query.
    {"save_query_max", {}, "Select Max ( Qry_Id ) From Kavo2k_CustomQry ", {}, Expect::Rows, ""},
    {"save_query_insert",
     {},
     "Insert Into Kavo2k_CustomQry ( QRY_ID ,QRY_DESC ,QRY_STATMNT ,QRY_COND ) VALUES (?, ?, ?, ?)",
     {5001, "User definded Query 5001",
      "Select Distinct Kavo2k_Master.schname From Kavo2k_Master,  Kavo2k_VMstrSch  ",
      "Where  Kavo2k_VMstrSch.SchCode = Kavo2k_Master.SchCode And Kavo2k_Master.schname  Like  "
      "'%''s%' "},
     Expect::Runs,
     "SELECT COUNT(*) FROM KAVO2K_CUSTOMQRY WHERE QRY_COND LIKE '%''s%'"},
    {"save_query_too_long",
     {},
     "Insert Into Kavo2k_CustomQry ( QRY_ID ,QRY_DESC ,QRY_STATMNT ,QRY_COND ) VALUES (?, ?, ?, ?)",
     {5002, "User definded Query 5002", std::string(255, 'x'), "Where 1 = 1"},
     Expect::Fails,
     ""},
    {"save_query_duplicate",
     {},
     "Insert Into Kavo2k_CustomQry ( QRY_ID ,QRY_DESC ,QRY_STATMNT ,QRY_COND ) VALUES (?, ?, ?, ?)",
     {1, "User definded Query 1", "Select 1 From Dual", ""},
     Expect::Fails,
     ""},

    // Custom-query windows and their list definitions.
    {"dw_cstmqry_predefined",
     {},
     "SELECT QRY_ID, QRY_DESC, QRY_STATMNT, QRY_COND, QRY_GROUP FROM Kavo2k_CustomQry WHERE "
     "QRY_ID >= ? AND QRY_ID <= ?",
     {1, 5000},
     Expect::Rows,
     ""},
    {"dw_cstmqry_pivot",
     {},
     "SELECT pivot_id, pivot_desc, pivot_dw FROM marls_pivot ORDER BY pivot_id ASC",
     {},
     Expect::Rows,
     ""},
    {"dw_supreports",
     {},
     "SELECT rep_code, rep_cat, rep_title, rep_desc, rep_statement1, rep_statement2, "
     "rep_statement3, rep_statement4, rep_statement5, rep_from1, rep_from2, rep_where1, "
     "rep_where2, "
     "rep_where3, rep_group, rep_having, rep_order FROM kavo2k_supreports",
     {},
     Expect::Rows,
     ""},
    {"delete_user_query",
     {"INSERT INTO KAVO2K_CUSTOMQRY (QRY_ID, QRY_DESC, QRY_STATMNT) VALUES (5001, 'Mine', 'Select "
      "SchCode From Kavo2k_School')"},
     "DELETE FROM Kavo2k_CustomQry WHERE Qry_Id = ?",
     {5001},
     Expect::Runs,
     ""},
    {"runner_list",
     {},
     "Select Distinct Qry_ID ,Qry_Desc From Kavo2k_CustomQry ",
     {},
     Expect::Rows,
     ""},
    {"runner_parts",
     {},
     "SELECT Qry_Statmnt, Qry_Cond, Qry_Group FROM Kavo2k_CustomQry WHERE Qry_Id = ?",
     {12},
     Expect::Rows,
     ""},

    // Variable generation: seeding, on emptied level tables so that rows arrive.
    {"seed_district",
     {"DELETE FROM KAVO2K_DISTVAR"},
     "INSERT INTO KAVO2K_DISTVAR ( DISTCODE ,AC_YEAR ,DV1 ,DV2 ,DV3 ,DV4 ,DV5 ,DV6 ,DV7 ,DV8 "
     ",DV9 ,DV10 ,DV11 ,DV12 ,DV13 ,DV14 ,DV15 ,DV16 ,DV17 ,DV18 ,DV19 ,DV20 ) SELECT "
     "DISTINCT '0001' ,\"KAVO2K_MASTER\".\"AC_YEAR\" ,0 ,0 ,0 ,0 ,0 ,0 ,0 ,0 ,0 ,0 ,0 ,0 ,0 "
     ",0 ,0 ,0 ,0 ,0 ,0 ,0 FROM \"KAVO2K_MASTER\" WHERE NOT EXISTS ( SELECT 1 FROM "
     "KAVO2K_DISTVAR WHERE KAVO2K_DISTVAR.AC_YEAR = \"KAVO2K_MASTER\".\"AC_YEAR\" ) AND NOT "
     "EXISTS ( SELECT 1 FROM KAVO2K_DISTVAR WHERE KAVO2K_DISTVAR.AC_YEAR IS NULL ) AND ( "
     "\"KAVO2K_MASTER\".\"AC_YEAR\" IS NOT NULL OR NOT EXISTS ( SELECT 1 FROM KAVO2K_DISTVAR "
     ") ) ",
     {},
     Expect::Runs,
     "SELECT COUNT(*) FROM KAVO2K_DISTVAR WHERE DISTCODE = '0001'"},
    {"seed_block",
     {"DELETE FROM KAVO2K_BLKVAR"},
     "INSERT INTO KAVO2K_BLKVAR ( BLKCD ,AC_YEAR ,DV1 ,DV2 ,DV3 ,DV4 ,DV5 ,DV6 ,DV7 ,DV8 "
     ",DV9 ,DV10 ,DV11 ,DV12 ,DV13 ,DV14 ,DV15 ,DV16 ,DV17 ,DV18 ,DV19 ,DV20 ) SELECT "
     "DISTINCT \"KAVO2K_MASTER\".\"BLKCD\" ,\"KAVO2K_MASTER\".\"AC_YEAR\" ,0 ,0 ,0 ,0 ,0 ,0 "
     ",0 ,0 ,0 ,0 ,0 ,0 ,0 ,0 ,0 ,0 ,0 ,0 ,0 ,0 FROM \"KAVO2K_MASTER\" WHERE NOT EXISTS ( "
     "SELECT 1 FROM KAVO2K_BLKVAR WHERE KAVO2K_BLKVAR.BLKCD = \"KAVO2K_MASTER\".\"BLKCD\" ) "
     "AND NOT EXISTS ( SELECT 1 FROM KAVO2K_BLKVAR WHERE KAVO2K_BLKVAR.BLKCD IS NULL ) AND ( "
     "\"KAVO2K_MASTER\".\"BLKCD\" IS NOT NULL OR NOT EXISTS ( SELECT 1 FROM KAVO2K_BLKVAR ) "
     ") ",
     {},
     Expect::Runs,
     "SELECT COUNT(*) FROM KAVO2K_BLKVAR"},
    {"seed_school",
     {"DELETE FROM KAVO2K_SCHVAR"},
     "INSERT INTO \"KAVO2K_SCHVAR\" ( \"SCHCODE\" ,\"AC_YEAR\" ,DV1 ,DV2 ,DV3 ,DV4 ,DV5 ,DV6 "
     ",DV7 ,DV8 ,DV9 ,DV10 ,DV11 ,DV12 ,DV13 ,DV14 ,DV15 ,DV16 ,DV17 ,DV18 ,DV19 ,DV20 ) "
     "SELECT DISTINCT \"KAVO2K_MASTER\".\"SCHCODE\" ,\"KAVO2K_MASTER\".\"AC_YEAR\" ,0 ,0 ,0 "
     ",0 ,0 ,0 ,0 ,0 ,0 ,0 ,0 ,0 ,0 ,0 ,0 ,0 ,0 ,0 ,0 ,0 FROM \"KAVO2K_MASTER\" WHERE NOT "
     "EXISTS ( SELECT 1 FROM KAVO2K_SCHVAR WHERE KAVO2K_SCHVAR.SCHCODE = "
     "\"KAVO2K_MASTER\".\"SCHCODE\" ) AND NOT EXISTS ( SELECT 1 FROM KAVO2K_SCHVAR WHERE "
     "KAVO2K_SCHVAR.SCHCODE IS NULL ) AND ( \"KAVO2K_MASTER\".\"SCHCODE\" IS NOT NULL OR NOT "
     "EXISTS ( SELECT 1 FROM KAVO2K_SCHVAR ) ) ",
     {},
     Expect::Runs,
     "SELECT COUNT(*) FROM KAVO2K_SCHVAR"},
    {"seed_cluster",
     {"DELETE FROM KAVO2K_CLSVAR"},
     "INSERT INTO KAVO2K_CLSVAR ( CLCODE ,AC_YEAR ,DV1 ,DV2 ,DV3 ,DV4 ,DV5 ,DV6 ,DV7 ,DV8 "
     ",DV9 ,DV10 ,DV11 ,DV12 ,DV13 ,DV14 ,DV15 ,DV16 ,DV17 ,DV18 ,DV19 ,DV20 ) SELECT "
     "DISTINCT \"KAVO2K_MASTER\".\"CLCODE\" ,\"KAVO2K_MASTER\".\"AC_YEAR\" ,0 ,0 ,0 ,0 ,0 ,0 "
     ",0 ,0 ,0 ,0 ,0 ,0 ,0 ,0 ,0 ,0 ,0 ,0 ,0 ,0 FROM \"KAVO2K_MASTER\" WHERE "
     "\"KAVO2K_MASTER\".\"CLCODE\" Is Not Null And NOT EXISTS ( SELECT 1 FROM KAVO2K_CLSVAR "
     "WHERE KAVO2K_CLSVAR.CLCODE = \"KAVO2K_MASTER\".\"CLCODE\" ) AND NOT EXISTS ( SELECT 1 "
     "FROM KAVO2K_CLSVAR WHERE KAVO2K_CLSVAR.CLCODE IS NULL ) ",
     {},
     Expect::Runs,
     "SELECT COUNT(*) FROM KAVO2K_CLSVAR"},

    // Variable generation: the UPDATE of each level.
    {"generate_block_population",
     {},
     "Update Kavo2k_BlkVar Set Kavo2k_BlkVar.Dv3 = (Select Nvl( Sum( Nvl( "
     "KAVO2K_POPULATION.TOT610B ,0 ) ), 0 ) From KAVO2K_POPULATION Where  Kavo2k_BlkVar.BlkCd =  "
     "SubStr( KAVO2K_POPULATION.BlkCd, 1, 2 ) And  Kavo2k_BlkVar.Ac_Year = "
     "KAVO2K_POPULATION.Ac_Year And KAVO2K_POPULATION.TOT610B Is Not Null And "
     "KAVO2K_POPULATION.TOT610B <> 0 ) ",
     {},
     Expect::Runs,
     "SELECT COUNT(*) FROM KAVO2K_BLKVAR WHERE DV3 > 0"},
    {"generate_district",
     {},
     "Update Kavo2k_DistVar Set Kavo2k_DistVar.Dv2 = (Select  Sum( Nvl( kavo2kv_enrolage.C1B ,0 ) "
     ")  From kavo2kv_enrolage Where  Kavo2k_DistVar.DistCode =  SubStr( kavo2kv_enrolage.SchCode, "
     "1, 4 ) And  Kavo2k_DistVar.Ac_Year = kavo2kv_enrolage.Ac_Year And kavo2kv_enrolage.C1B Is "
     "Not "
     "Null And kavo2kv_enrolage.C1B <> 0 ) ",
     {},
     Expect::Runs,
     "SELECT COUNT(*) FROM KAVO2K_DISTVAR WHERE DV2 > 0"},
    {"generate_district_population",
     {},
     "Update Kavo2k_DistVar Set Kavo2k_DistVar.Dv4 = (Select  Sum( Nvl( "
     "KAVO2K_POPULATION.TOT610G ,0 ) )  From KAVO2K_POPULATION Where  Kavo2k_DistVar.DistCode =  "
     "SubStr( KAVO2K_POPULATION.BlkCd, 1, 4 ) And  Kavo2k_DistVar.Ac_Year = "
     "KAVO2K_POPULATION.Ac_Year And KAVO2K_POPULATION.TOT610G Is Not Null And "
     "KAVO2K_POPULATION.TOT610G <> 0 ) ",
     {},
     Expect::Runs,
     "SELECT COUNT(*) FROM KAVO2K_DISTVAR WHERE DV4 > 0"},
    {"generate_cluster",
     {},
     "Update Kavo2k_ClsVar Set Kavo2k_ClsVar.Dv5 = (Select Nvl(  Sum( Nvl( Kavo2k_Master.ClRooms "
     ",0 "
     ") ) / Sum( Nvl( Kavo2k_Master.TchPosn ,0 ) ) , 0 ) From Kavo2k_Master Where  "
     "Kavo2k_ClsVar.ClCode =  Kavo2k_Master.ClCode And  Kavo2k_ClsVar.Ac_Year = "
     "Kavo2k_Master.Ac_Year And Kavo2k_Master.ClRooms Is Not Null And Kavo2k_Master.ClRooms <> 0 "
     "And Kavo2k_Master.TchPosn Is Not Null And Kavo2k_Master.TchPosn <> 0 ) ",
     {},
     Expect::Runs,
     "SELECT COUNT(*) FROM KAVO2K_CLSVAR WHERE DV5 > 0"},
    {"generate_school_two_tables",
     {},
     "Update Kavo2k_SchVar Set Kavo2k_SchVar.Dv6 = (Select Nvl(  Nvl( kavo2kv_enrolage.TotGirls ,0 "
     ")  * 100 /  Nvl( B_GEN_MAST.TotStud ,0 ) , 0 ) From B_GEN_MAST, kavo2kv_enrolage Where  "
     "Kavo2k_SchVar.SchCode = B_GEN_MAST.SchCode And  Kavo2k_SchVar.Ac_Year = B_GEN_MAST.Ac_Year "
     "And  Kavo2k_SchVar.SchCode = kavo2kv_enrolage.SchCode And  Kavo2k_SchVar.Ac_Year = "
     "kavo2kv_enrolage.Ac_Year And B_GEN_MAST.TotStud Is Not Null And kavo2kv_enrolage.TotGirls Is "
     "Not Null ) ",
     {},
     Expect::Runs,
     "SELECT COUNT(*) FROM KAVO2K_SCHVAR WHERE DV6 > 0"},
    {"generate_without_fields",
     {},
     "Update Kavo2k_DistVar Set Kavo2k_DistVar.Dv7 = (Select 1 + 2 From  Wh) ",
     {},
     Expect::Fails,
     ""},

    // Variable-generation window.
    {"vargen_fields",
     {},
     "Select Distinct Pbc_Labl From Kavo2k_Query Where Pbc_Type ='N' ",
     {},
     Expect::Rows,
     ""},
    {"vargen_picker_lookup",
     {},
     "SELECT Pbc_CNam, Pbc_TNam FROM Kavo2k_Query WHERE UPPER(LTRIM(RTRIM(Pbc_Labl))) = "
     "UPPER(LTRIM(RTRIM(?)))",
     {"POPULATION ALL AGED 6-10: BOYS"},
     Expect::Rows,
     ""},
    {"vargen_description",
     {},
     "SELECT VarDesc FROM Kavo2k_TmpVar WHERE UPPER(LTRIM(RTRIM(VarNam))) = UPPER(LTRIM(RTRIM(?)))",
     {" dv3 "},
     Expect::Rows,
     ""},
    {"vargen_save_description",
     {},
     "UPDATE Kavo2k_TmpVar SET VarDesc = ? WHERE UPPER(LTRIM(RTRIM(VarNam))) = "
     "UPPER(LTRIM(RTRIM(?)))",
     {"  Girls' share of enrolment", "Dv6"},
     Expect::Runs,
     "SELECT COUNT(*) FROM KAVO2K_TMPVAR WHERE VARDESC = '  Girls'' share of enrolment'"},
    {"result_district", {}, "Select * From Kavo2k_DistVar", {}, Expect::Rows, ""},
    {"result_block", {}, "Select * From Kavo2k_BlkVar", {}, Expect::Rows, ""},
    {"result_school", {}, "Select * From Kavo2k_SchVar", {}, Expect::Rows, ""},
    {"result_cluster", {}, "Select * From Kavo2k_ClsVar", {}, Expect::Rows, ""},
    {"builder_hidden_variables", {}, "SELECT COUNT(*) FROM tempvarfile", {}, Expect::Rows, ""},
    {"builder_hidden_variable_list",
     {},
     "SELECT varnam, vardesc FROM tempvarfile",
     {},
     Expect::Rows,
     ""},

    // Pivot window.
    {"pivot_list", {}, "Select Pivot_Id ,Pivot_Desc From Kavo2k_Pivot ", {}, Expect::Rows, ""},
    {"pivot_lookup",
     {},
     "SELECT Pivot_Dw FROM Kavo2k_Pivot WHERE Pivot_Id = ?",
     {7},
     Expect::Rows,
     ""},

    // Crosstab report definitions.
    {"dw_mstrpivot",
     {},
     "SELECT kavo2k_master.schcode, kavo2k_master.ac_year, kavo2k_master.schname, "
     "kavo2k_master.rururb, kavo2k_master.blkcd, kavo2k_master.vilcode, kavo2k_master.clcode, "
     "kavo2k_master.yearestd, kavo2k_master.schcat, kavo2k_master.schtype, kavo2k_master.schmgt, "
     "kavo2k_master.resitype, kavo2k_master.noinspect, kavo2k_master.tchposn, "
     "kavo2k_master.paraposn, kavo2k_master.ntsanct, kavo2k_master.ntposn, "
     "kavo2k_master.medinstr1, kavo2k_master.medinstr2, kavo2k_master.medinstr3, "
     "kavo2k_master.medinstr4, kavo2k_master.bldtype, kavo2k_master.bldstatus, "
     "kavo2k_master.clrooms, kavo2k_master.clgood, kavo2k_master.clmajor, kavo2k_master.clminor, "
     "kavo2k_master.othroom, kavo2k_master.verandah, kavo2k_master.toiletc, kavo2k_master.toiletg, "
     "kavo2k_master.electricyn, kavo2k_master.boundwall, kavo2k_master.bookbank, "
     "kavo2k_master.numbboard, kavo2k_master.numalmirah, kavo2k_master.water, "
     "kavo2k_master.medcheck, kavo2k_master.rampsyn, kavo2k_master.totcomp, kavo2k_master.chkbit, "
     "kavo2k_master.bldpucca, kavo2k_master.bldppucca, kavo2k_master.bldkuccha, "
     "kavo2k_master.bldtent, kavo2k_master.clspucca, kavo2k_master.clsppucca, "
     "kavo2k_master.clskuccha, kavo2k_master.clstent, kavo2k_master.roomspucca, "
     "kavo2k_master.roomsppucca, kavo2k_master.roomskuccha, kavo2k_master.roomstent, "
     "kavo2k_master.anandclass, kavo2k_master.schresi, kavo2k_master.workdays, "
     "kavo2k_master.shiftsch, kavo2k_master.tchsanct FROM kavo2k_master",
     {},
     Expect::Rows,
     ""},
    {"dw_pivottable",
     {},
     "SELECT kavo2k_master.schcode, kavo2k_master.ac_year, kavo2k_master.schname, "
     "kavo2k_master.rururb, kavo2k_master.blkcd, kavo2k_master.vilcode, kavo2k_master.clcode, "
     "kavo2k_master.yearestd, kavo2k_master.schcat, kavo2k_master.schtype, kavo2k_master.schmgt, "
     "kavo2k_master.resitype, kavo2k_master.noinspect, kavo2k_master.tchposn, "
     "kavo2k_master.paraposn, kavo2k_master.ntsanct, kavo2k_master.ntposn, "
     "kavo2k_master.medinstr1, kavo2k_master.medinstr2, kavo2k_master.medinstr3, "
     "kavo2k_master.medinstr4, kavo2k_master.bldtype, kavo2k_master.bldstatus, "
     "kavo2k_master.clrooms, kavo2k_master.clgood, kavo2k_master.clmajor, kavo2k_master.clminor, "
     "kavo2k_master.othroom, kavo2k_master.verandah, kavo2k_master.toiletc, kavo2k_master.toiletg, "
     "kavo2k_master.electricyn, kavo2k_master.boundwall, kavo2k_master.bookbank, "
     "kavo2k_master.numbboard, kavo2k_master.numalmirah, kavo2k_master.water, "
     "kavo2k_master.medcheck, kavo2k_master.rampsyn, kavo2k_master.totcomp, kavo2k_master.chkbit, "
     "kavo2k_master.bldpucca, kavo2k_master.bldppucca, kavo2k_master.bldkuccha, "
     "kavo2k_master.bldtent, kavo2k_master.clspucca, kavo2k_master.clsppucca, "
     "kavo2k_master.clskuccha, kavo2k_master.clstent, kavo2k_master.roomspucca, "
     "kavo2k_master.roomsppucca, kavo2k_master.roomskuccha, kavo2k_master.roomstent, "
     "kavo2k_master.anandclass, kavo2k_master.schresi, kavo2k_master.workdays, "
     "kavo2k_master.shiftsch, kavo2k_master.tchsanct FROM kavo2k_master",
     {},
     Expect::Rows,
     ""},
    {"dw_mstrenrpivot",
     {},
     "SELECT kavo2k_master.schcode, kavo2k_master.ac_year, kavo2k_master.schname, "
     "kavo2k_master.rururb, kavo2k_master.blkcd, kavo2k_master.vilcode, kavo2k_master.clcode, "
     "kavo2k_master.yearestd, kavo2k_master.schcat, kavo2k_master.schtype, kavo2k_master.schmgt, "
     "kavo2k_master.resitype, kavo2k_master.noinspect, kavo2k_master.tchposn, "
     "kavo2k_master.paraposn, kavo2k_master.ntsanct, kavo2k_master.ntposn, "
     "kavo2k_master.medinstr1, kavo2k_master.medinstr2, kavo2k_master.medinstr3, "
     "kavo2k_master.medinstr4, kavo2k_master.bldtype, kavo2k_master.bldstatus, "
     "kavo2k_master.clrooms, kavo2k_master.clgood, kavo2k_master.clmajor, kavo2k_master.clminor, "
     "kavo2k_master.othroom, kavo2k_master.verandah, kavo2k_master.toiletc, kavo2k_master.toiletg, "
     "kavo2k_master.electricyn, kavo2k_master.boundwall, kavo2k_master.bookbank, "
     "kavo2k_master.numbboard, kavo2k_master.numalmirah, kavo2k_master.water, "
     "kavo2k_master.medcheck, kavo2k_master.rampsyn, kavo2k_master.totcomp, kavo2k_master.chkbit, "
     "kavo2k_master.bldpucca, kavo2k_master.bldppucca, kavo2k_master.bldkuccha, "
     "kavo2k_master.bldtent, kavo2k_master.clspucca, kavo2k_master.clsppucca, "
     "kavo2k_master.clskuccha, kavo2k_master.clstent, kavo2k_master.roomspucca, "
     "kavo2k_master.roomsppucca, kavo2k_master.roomskuccha, kavo2k_master.roomstent, "
     "kavo2k_master.anandclass, kavo2k_master.schresi, kavo2k_master.workdays, "
     "kavo2k_master.shiftsch, kavo2k_master.tchsanct, kavo2kv_enrolage.c1b, kavo2kv_enrolage.c1g, "
     "kavo2kv_enrolage.c2b, kavo2kv_enrolage.c2g, kavo2kv_enrolage.c3b, kavo2kv_enrolage.c3g, "
     "kavo2kv_enrolage.c4b, kavo2kv_enrolage.c4g, kavo2kv_enrolage.c5b, kavo2kv_enrolage.c5g, "
     "kavo2kv_enrolage.c6b, kavo2kv_enrolage.c6g, kavo2kv_enrolage.c7b, kavo2kv_enrolage.c7g, "
     "kavo2kv_enrolage.c8b, kavo2kv_enrolage.c8g, kavo2kv_enrolage.totboys, "
     "kavo2kv_enrolage.totgirls FROM kavo2k_master, kavo2kv_enrolage WHERE kavo2k_master.schcode = "
     "kavo2kv_enrolage.schcode AND kavo2k_master.ac_year = kavo2kv_enrolage.ac_year",
     {},
     Expect::Rows,
     ""},
    {"dw_mstrrptrpivot",
     {},
     "SELECT kavo2k_master.schcode, kavo2k_master.ac_year, kavo2k_master.schname, "
     "kavo2k_master.rururb, kavo2k_master.blkcd, kavo2k_master.vilcode, kavo2k_master.clcode, "
     "kavo2k_master.yearestd, kavo2k_master.schcat, kavo2k_master.schtype, kavo2k_master.schmgt, "
     "kavo2k_master.resitype, kavo2k_master.noinspect, kavo2k_master.tchposn, "
     "kavo2k_master.paraposn, kavo2k_master.ntsanct, kavo2k_master.ntposn, "
     "kavo2k_master.medinstr1, kavo2k_master.medinstr2, kavo2k_master.medinstr3, "
     "kavo2k_master.medinstr4, kavo2k_master.bldtype, kavo2k_master.bldstatus, "
     "kavo2k_master.clrooms, kavo2k_master.clgood, kavo2k_master.clmajor, kavo2k_master.clminor, "
     "kavo2k_master.othroom, kavo2k_master.verandah, kavo2k_master.toiletc, kavo2k_master.toiletg, "
     "kavo2k_master.electricyn, kavo2k_master.boundwall, kavo2k_master.bookbank, "
     "kavo2k_master.numbboard, kavo2k_master.numalmirah, kavo2k_master.water, "
     "kavo2k_master.medcheck, kavo2k_master.rampsyn, kavo2k_master.totcomp, kavo2k_master.chkbit, "
     "kavo2k_master.bldpucca, kavo2k_master.bldppucca, kavo2k_master.bldkuccha, "
     "kavo2k_master.bldtent, kavo2k_master.clspucca, kavo2k_master.clsppucca, "
     "kavo2k_master.clskuccha, kavo2k_master.clstent, kavo2k_master.roomspucca, "
     "kavo2k_master.roomsppucca, kavo2k_master.roomskuccha, kavo2k_master.roomstent, "
     "kavo2k_master.anandclass, kavo2k_master.schresi, kavo2k_master.workdays, "
     "kavo2k_master.shiftsch, kavo2k_master.tchsanct, kavo2kv_enrolage2.c1_new_b, "
     "kavo2kv_enrolage2.c1_new_g, kavo2kv_enrolage2.c2_new_b, kavo2kv_enrolage2.c2_new_g, "
     "kavo2kv_enrolage2.c3_new_b, kavo2kv_enrolage2.c3_new_g, kavo2kv_enrolage2.c4_new_b, "
     "kavo2kv_enrolage2.c4_new_g, kavo2kv_enrolage2.c5_new_b, kavo2kv_enrolage2.c5_new_g, "
     "kavo2kv_enrolage2.c6_new_b, kavo2kv_enrolage2.c6_new_g, kavo2kv_enrolage2.c7_new_b, "
     "kavo2kv_enrolage2.c7_new_g, kavo2kv_enrolage2.c8_new_b, kavo2kv_enrolage2.c8_new_g, "
     "kavo2kv_enrolage2.c1_rep_b, kavo2kv_enrolage2.c1_rep_g, kavo2kv_enrolage2.c2_rep_b, "
     "kavo2kv_enrolage2.c2_rep_g, kavo2kv_enrolage2.c3_rep_b, kavo2kv_enrolage2.c3_rep_g, "
     "kavo2kv_enrolage2.c4_rep_b, kavo2kv_enrolage2.c4_rep_g, kavo2kv_enrolage2.c5_rep_b, "
     "kavo2kv_enrolage2.c5_rep_g, kavo2kv_enrolage2.c6_rep_b, kavo2kv_enrolage2.c6_rep_g, "
     "kavo2kv_enrolage2.c7_rep_b, kavo2kv_enrolage2.c7_rep_g, kavo2kv_enrolage2.c8_rep_b, "
     "kavo2kv_enrolage2.c8_rep_g, kavo2kv_enrolage2.tot_rep_b, kavo2kv_enrolage2.tot_rep_g FROM "
     "kavo2k_master, kavo2kv_enrolage2 WHERE kavo2k_master.schcode = kavo2kv_enrolage2.schcode AND "
     "kavo2k_master.ac_year = kavo2kv_enrolage2.ac_year",
     {},
     Expect::Rows,
     ""},
    {"dw_mstrdisablepivot",
     {},
     "SELECT kavo2k_master.schcode, kavo2k_master.ac_year, kavo2k_master.schname, "
     "kavo2k_master.rururb, kavo2k_master.blkcd, kavo2k_master.vilcode, kavo2k_master.clcode, "
     "kavo2k_master.yearestd, kavo2k_master.schcat, kavo2k_master.schtype, kavo2k_master.schmgt, "
     "kavo2k_master.resitype, kavo2k_master.noinspect, kavo2k_master.tchposn, "
     "kavo2k_master.paraposn, kavo2k_master.ntsanct, kavo2k_master.ntposn, "
     "kavo2k_master.medinstr1, kavo2k_master.medinstr2, kavo2k_master.medinstr3, "
     "kavo2k_master.medinstr4, kavo2k_master.bldtype, kavo2k_master.bldstatus, "
     "kavo2k_master.clrooms, kavo2k_master.clgood, kavo2k_master.clmajor, kavo2k_master.clminor, "
     "kavo2k_master.othroom, kavo2k_master.verandah, kavo2k_master.toiletc, kavo2k_master.toiletg, "
     "kavo2k_master.electricyn, kavo2k_master.boundwall, kavo2k_master.bookbank, "
     "kavo2k_master.numbboard, kavo2k_master.numalmirah, kavo2k_master.water, "
     "kavo2k_master.medcheck, kavo2k_master.rampsyn, kavo2k_master.totcomp, kavo2k_master.chkbit, "
     "kavo2k_master.bldpucca, kavo2k_master.bldppucca, kavo2k_master.bldkuccha, "
     "kavo2k_master.bldtent, kavo2k_master.clspucca, kavo2k_master.clsppucca, "
     "kavo2k_master.clskuccha, kavo2k_master.clstent, kavo2k_master.roomspucca, "
     "kavo2k_master.roomsppucca, kavo2k_master.roomskuccha, kavo2k_master.roomstent, "
     "kavo2k_master.anandclass, kavo2k_master.schresi, kavo2k_master.workdays, "
     "kavo2k_master.shiftsch, kavo2k_master.tchsanct, kavo2kv_disability.c1_dis_b, "
     "kavo2kv_disability.c1_dis_g, kavo2kv_disability.c2_dis_b, kavo2kv_disability.c2_dis_g, "
     "kavo2kv_disability.c3_dis_b, kavo2kv_disability.c3_dis_g, kavo2kv_disability.c4_dis_b, "
     "kavo2kv_disability.c4_dis_g, kavo2kv_disability.c5_dis_b, kavo2kv_disability.c5_dis_g, "
     "kavo2kv_disability.c6_dis_b, kavo2kv_disability.c6_dis_g, kavo2kv_disability.c7_dis_b, "
     "kavo2kv_disability.c7_dis_g, kavo2kv_disability.c8_dis_b, kavo2kv_disability.c8_dis_g, "
     "kavo2kv_disability.tot_dis_boys, kavo2kv_disability.tot_dis_girls FROM kavo2k_master, "
     "kavo2kv_disability WHERE kavo2k_master.schcode = kavo2kv_disability.schcode AND "
     "kavo2k_master.ac_year = kavo2kv_disability.ac_year",
     {},
     Expect::Rows,
     ""},
    {"dw_mstrmediumpivot",
     {},
     "SELECT kavo2k_master.schcode, kavo2k_master.ac_year, kavo2k_master.schname, "
     "kavo2k_master.rururb, kavo2k_master.blkcd, kavo2k_master.vilcode, kavo2k_master.clcode, "
     "kavo2k_master.yearestd, kavo2k_master.schcat, kavo2k_master.schtype, kavo2k_master.schmgt, "
     "kavo2k_master.resitype, kavo2k_master.noinspect, kavo2k_master.tchposn, "
     "kavo2k_master.paraposn, kavo2k_master.ntsanct, kavo2k_master.ntposn, "
     "kavo2k_master.medinstr1, kavo2k_master.medinstr2, kavo2k_master.medinstr3, "
     "kavo2k_master.medinstr4, kavo2k_master.bldtype, kavo2k_master.bldstatus, "
     "kavo2k_master.clrooms, kavo2k_master.clgood, kavo2k_master.clmajor, kavo2k_master.clminor, "
     "kavo2k_master.othroom, kavo2k_master.verandah, kavo2k_master.toiletc, kavo2k_master.toiletg, "
     "kavo2k_master.electricyn, kavo2k_master.boundwall, kavo2k_master.bookbank, "
     "kavo2k_master.numbboard, kavo2k_master.numalmirah, kavo2k_master.water, "
     "kavo2k_master.medcheck, kavo2k_master.rampsyn, kavo2k_master.totcomp, kavo2k_master.chkbit, "
     "kavo2k_master.bldpucca, kavo2k_master.bldppucca, kavo2k_master.bldkuccha, "
     "kavo2k_master.bldtent, kavo2k_master.clspucca, kavo2k_master.clsppucca, "
     "kavo2k_master.clskuccha, kavo2k_master.clstent, kavo2k_master.roomspucca, "
     "kavo2k_master.roomsppucca, kavo2k_master.roomskuccha, kavo2k_master.roomstent, "
     "kavo2k_master.anandclass, kavo2k_master.schresi, kavo2k_master.workdays, "
     "kavo2k_master.shiftsch, kavo2k_master.tchsanct, kavo2kv_disability.c1_med_b, "
     "kavo2kv_disability.c1_med_g, kavo2kv_disability.c2_med_b, kavo2kv_disability.c2_med_g, "
     "kavo2kv_disability.c3_med_b, kavo2kv_disability.c3_med_g, kavo2kv_disability.c4_med_b, "
     "kavo2kv_disability.c4_med_g, kavo2kv_disability.c5_med_b, kavo2kv_disability.c5_med_g, "
     "kavo2kv_disability.c6_med_b, kavo2kv_disability.c6_med_g, kavo2kv_disability.c7_med_b, "
     "kavo2kv_disability.c7_med_g, kavo2kv_disability.c8_med_b, kavo2kv_disability.c8_med_g, "
     "kavo2kv_disability.tot_med_boys, kavo2kv_disability.tot_med_girls FROM kavo2k_master, "
     "kavo2kv_disability WHERE kavo2k_master.schcode = kavo2kv_disability.schcode AND "
     "kavo2k_master.ac_year = kavo2kv_disability.ac_year",
     {},
     Expect::Rows,
     ""},
    {"dw_mstrexampivot",
     {},
     "SELECT kavo2k_master.schcode, kavo2k_master.ac_year, kavo2k_master.schname, "
     "kavo2k_master.rururb, kavo2k_master.blkcd, kavo2k_master.vilcode, kavo2k_master.clcode, "
     "kavo2k_master.yearestd, kavo2k_master.schcat, kavo2k_master.schtype, kavo2k_master.schmgt, "
     "kavo2k_master.resitype, kavo2k_master.noinspect, kavo2k_master.tchposn, "
     "kavo2k_master.paraposn, kavo2k_master.ntsanct, kavo2k_master.ntposn, "
     "kavo2k_master.medinstr1, kavo2k_master.medinstr2, kavo2k_master.medinstr3, "
     "kavo2k_master.medinstr4, kavo2k_master.bldtype, kavo2k_master.bldstatus, "
     "kavo2k_master.clrooms, kavo2k_master.clgood, kavo2k_master.clmajor, kavo2k_master.clminor, "
     "kavo2k_master.othroom, kavo2k_master.verandah, kavo2k_master.toiletc, kavo2k_master.toiletg, "
     "kavo2k_master.electricyn, kavo2k_master.boundwall, kavo2k_master.bookbank, "
     "kavo2k_master.numbboard, kavo2k_master.numalmirah, kavo2k_master.water, "
     "kavo2k_master.medcheck, kavo2k_master.rampsyn, kavo2k_master.totcomp, kavo2k_master.chkbit, "
     "kavo2k_master.bldpucca, kavo2k_master.bldppucca, kavo2k_master.bldkuccha, "
     "kavo2k_master.bldtent, kavo2k_master.clspucca, kavo2k_master.clsppucca, "
     "kavo2k_master.clskuccha, kavo2k_master.clstent, kavo2k_master.roomspucca, "
     "kavo2k_master.roomsppucca, kavo2k_master.roomskuccha, kavo2k_master.roomstent, "
     "kavo2k_master.anandclass, kavo2k_master.schresi, kavo2k_master.workdays, "
     "kavo2k_master.shiftsch, kavo2k_master.tchsanct, kavo2k_enrcentxam.enrol5b, "
     "kavo2k_enrcentxam.enrol5g, kavo2k_enrcentxam.enrol7b, kavo2k_enrcentxam.enrol7g, "
     "kavo2k_enrcentxam.appear5b, kavo2k_enrcentxam.appear5g, kavo2k_enrcentxam.appear7b, "
     "kavo2k_enrcentxam.appear7g, kavo2k_enrcentxam.tpassed5b, kavo2k_enrcentxam.tpassed5g, "
     "kavo2k_enrcentxam.tpassed7b, kavo2k_enrcentxam.tpassed7g, kavo2k_enrcentxam.passm605b, "
     "kavo2k_enrcentxam.passm605g, kavo2k_enrcentxam.passm607b, kavo2k_enrcentxam.passm607g FROM "
     "kavo2k_master, kavo2k_enrcentxam WHERE kavo2k_master.schcode = kavo2k_enrcentxam.schcode AND "
     "kavo2k_master.ac_year = kavo2k_enrcentxam.ac_year",
     {},
     Expect::Rows,
     ""},
    {"dw_mstrincntprpivot",
     {},
     "SELECT kavo2k_master.schcode, kavo2k_master.ac_year, kavo2k_master.schname, "
     "kavo2k_master.rururb, kavo2k_master.blkcd, kavo2k_master.vilcode, kavo2k_master.clcode, "
     "kavo2k_master.yearestd, kavo2k_master.schcat, kavo2k_master.schtype, kavo2k_master.schmgt, "
     "kavo2k_master.resitype, kavo2k_master.noinspect, kavo2k_master.tchposn, "
     "kavo2k_master.paraposn, kavo2k_master.ntsanct, kavo2k_master.ntposn, "
     "kavo2k_master.medinstr1, kavo2k_master.medinstr2, kavo2k_master.medinstr3, "
     "kavo2k_master.medinstr4, kavo2k_master.bldtype, kavo2k_master.bldstatus, "
     "kavo2k_master.clrooms, kavo2k_master.clgood, kavo2k_master.clmajor, kavo2k_master.clminor, "
     "kavo2k_master.othroom, kavo2k_master.verandah, kavo2k_master.toiletc, kavo2k_master.toiletg, "
     "kavo2k_master.electricyn, kavo2k_master.boundwall, kavo2k_master.bookbank, "
     "kavo2k_master.numbboard, kavo2k_master.numalmirah, kavo2k_master.water, "
     "kavo2k_master.medcheck, kavo2k_master.rampsyn, kavo2k_master.totcomp, kavo2k_master.chkbit, "
     "kavo2k_master.bldpucca, kavo2k_master.bldppucca, kavo2k_master.bldkuccha, "
     "kavo2k_master.bldtent, kavo2k_master.clspucca, kavo2k_master.clsppucca, "
     "kavo2k_master.clskuccha, kavo2k_master.clstent, kavo2k_master.roomspucca, "
     "kavo2k_master.roomsppucca, kavo2k_master.roomskuccha, kavo2k_master.roomstent, "
     "kavo2k_master.anandclass, kavo2k_master.schresi, kavo2k_master.workdays, "
     "kavo2k_master.shiftsch, kavo2k_master.tchsanct, kavo2k_enrcentxam.text_ab, "
     "kavo2k_enrcentxam.text_ag, kavo2k_enrcentxam.text_cb, kavo2k_enrcentxam.text_cg, "
     "kavo2k_enrcentxam.text_tb, kavo2k_enrcentxam.text_tg, kavo2k_enrcentxam.text_ob, "
     "kavo2k_enrcentxam.text_og, kavo2k_enrcentxam.station_ab, kavo2k_enrcentxam.station_ag, "
     "kavo2k_enrcentxam.station_cb, kavo2k_enrcentxam.station_cg, kavo2k_enrcentxam.station_tb, "
     "kavo2k_enrcentxam.station_tg, kavo2k_enrcentxam.station_ob, kavo2k_enrcentxam.station_og, "
     "kavo2k_enrcentxam.uniform_ab, kavo2k_enrcentxam.uniform_ag, kavo2k_enrcentxam.uniform_cb, "
     "kavo2k_enrcentxam.uniform_cg, kavo2k_enrcentxam.uniform_tb, kavo2k_enrcentxam.uniform_tg, "
     "kavo2k_enrcentxam.uniform_ob, kavo2k_enrcentxam.uniform_og, kavo2k_enrcentxam.attend_ab, "
     "kavo2k_enrcentxam.attend_ag, kavo2k_enrcentxam.attend_cb, kavo2k_enrcentxam.attend_cg, "
     "kavo2k_enrcentxam.attend_tb, kavo2k_enrcentxam.attend_tg, kavo2k_enrcentxam.attend_ob, "
     "kavo2k_enrcentxam.attend_og FROM kavo2k_master, kavo2k_enrcentxam WHERE "
     "kavo2k_master.schcode = kavo2k_enrcentxam.schcode AND kavo2k_master.ac_year = "
     "kavo2k_enrcentxam.ac_year",
     {},
     Expect::Rows,
     ""},
    {"dw_mstrincntuprpivot",
     {},
     "SELECT kavo2k_master.schcode, kavo2k_master.ac_year, kavo2k_master.schname, "
     "kavo2k_master.rururb, kavo2k_master.blkcd, kavo2k_master.vilcode, kavo2k_master.clcode, "
     "kavo2k_master.yearestd, kavo2k_master.schcat, kavo2k_master.schtype, kavo2k_master.schmgt, "
     "kavo2k_master.resitype, kavo2k_master.noinspect, kavo2k_master.tchposn, "
     "kavo2k_master.paraposn, kavo2k_master.ntsanct, kavo2k_master.ntposn, "
     "kavo2k_master.medinstr1, kavo2k_master.medinstr2, kavo2k_master.medinstr3, "
     "kavo2k_master.medinstr4, kavo2k_master.bldtype, kavo2k_master.bldstatus, "
     "kavo2k_master.clrooms, kavo2k_master.clgood, kavo2k_master.clmajor, kavo2k_master.clminor, "
     "kavo2k_master.othroom, kavo2k_master.verandah, kavo2k_master.toiletc, kavo2k_master.toiletg, "
     "kavo2k_master.electricyn, kavo2k_master.boundwall, kavo2k_master.bookbank, "
     "kavo2k_master.numbboard, kavo2k_master.numalmirah, kavo2k_master.water, "
     "kavo2k_master.medcheck, kavo2k_master.rampsyn, kavo2k_master.totcomp, kavo2k_master.chkbit, "
     "kavo2k_master.bldpucca, kavo2k_master.bldppucca, kavo2k_master.bldkuccha, "
     "kavo2k_master.bldtent, kavo2k_master.clspucca, kavo2k_master.clsppucca, "
     "kavo2k_master.clskuccha, kavo2k_master.clstent, kavo2k_master.roomspucca, "
     "kavo2k_master.roomsppucca, kavo2k_master.roomskuccha, kavo2k_master.roomstent, "
     "kavo2k_master.anandclass, kavo2k_master.schresi, kavo2k_master.workdays, "
     "kavo2k_master.shiftsch, kavo2k_master.tchsanct, kavo2k_incentives.uptext_ab, "
     "kavo2k_incentives.uptext_ag, kavo2k_incentives.uptext_cb, kavo2k_incentives.uptext_cg, "
     "kavo2k_incentives.uptext_tb, kavo2k_incentives.uptext_tg, kavo2k_incentives.uptext_ob, "
     "kavo2k_incentives.uptext_og, kavo2k_incentives.upstation_ab, kavo2k_incentives.upstation_ag, "
     "kavo2k_incentives.upstation_cb, kavo2k_incentives.upstation_cg, "
     "kavo2k_incentives.upstation_tb, kavo2k_incentives.upstation_tg, "
     "kavo2k_incentives.upstation_ob, kavo2k_incentives.upstation_og, "
     "kavo2k_incentives.upuniform_ab, kavo2k_incentives.upuniform_ag, "
     "kavo2k_incentives.upuniform_cb, kavo2k_incentives.upuniform_cg, "
     "kavo2k_incentives.upuniform_tb, kavo2k_incentives.upuniform_tg, "
     "kavo2k_incentives.upuniform_ob, kavo2k_incentives.upuniform_og, "
     "kavo2k_incentives.upattend_ab, kavo2k_incentives.upattend_ag, kavo2k_incentives.upattend_cb, "
     "kavo2k_incentives.upattend_cg, kavo2k_incentives.upattend_tb, kavo2k_incentives.upattend_tg, "
     "kavo2k_incentives.upattend_ob, kavo2k_incentives.upattend_og FROM kavo2k_master, "
     "kavo2k_incentives WHERE kavo2k_master.schcode = kavo2k_incentives.schcode AND "
     "kavo2k_master.ac_year = kavo2k_incentives.ac_year",
     {},
     Expect::Rows,
     ""},
    {"dw_mstrdistvarpivot",
     {},
     "SELECT distcode, ac_year, dv1, dv2, dv3, dv4, dv5, dv6, dv7, dv8, dv9, dv10, dv11, dv12, "
     "dv13, dv14, dv15, dv16, dv17, dv18, dv19, dv20 FROM kavo2k_distvar",
     {},
     Expect::Rows,
     ""},
    {"dw_mstrblkvarpivot",
     {},
     "SELECT blkcd, ac_year, dv1, dv2, dv3, dv4, dv5, dv6, dv7, dv8, dv9, dv10, dv11, dv12, dv13, "
     "dv14, dv15, dv16, dv17, dv18, dv19, dv20 FROM kavo2k_blkvar",
     {},
     Expect::Rows,
     ""},
    {"dw_mstrclsvarpivot",
     {},
     "SELECT clcode, ac_year, dv1, dv2, dv3, dv4, dv5, dv6, dv7, dv8, dv9, dv10, dv11, dv12, dv13, "
     "dv14, dv15, dv16, dv17, dv18, dv19, dv20 FROM kavo2k_clsvar",
     {},
     Expect::Rows,
     ""},
    {"dw_mstrschvarpivot",
     {},
     "SELECT schcode, ac_year, dv1, dv2, dv3, dv4, dv5, dv6, dv7, dv8, dv9, dv10, dv11, dv12, "
     "dv13, dv14, dv15, dv16, dv17, dv18, dv19, dv20 FROM kavo2k_schvar",
     {},
     Expect::Rows,
     ""},
    {"dw_popdistpivot",
     {},
     "SELECT bvhcode, ac_year, tot610b, tot610g, tot1113b, tot1113g, sc610b, sc610g, sc1113b, "
     "sc1113g, st610b, st610g, st1113b, st1113g, obc610b, obc610g, obc1113b, obc1113g, gen610b, "
     "gen610g, gen1113b, gen1113g FROM kavo2k_population WHERE kavo2k_population.CODEID = 0",
     {},
     Expect::Rows,
     ""},
    {"dw_popblkpivot",
     {},
     "SELECT bvhcode, ac_year, tot610b, tot610g, tot1113b, tot1113g, sc610b, sc610g, sc1113b, "
     "sc1113g, st610b, st610g, st1113b, st1113g, obc610b, obc610g, obc1113b, obc1113g, gen610b, "
     "gen610g, gen1113b, gen1113g FROM kavo2k_population WHERE kavo2k_population.CODEID = 1",
     {},
     Expect::Rows,
     ""},
    {"dw_popvilpivot",
     {},
     "SELECT bvhcode, ac_year, tot610b, tot610g, tot1113b, tot1113g, sc610b, sc610g, sc1113b, "
     "sc1113g, st610b, st610g, st1113b, st1113g, obc610b, obc610g, obc1113b, obc1113g, gen610b, "
     "gen610g, gen1113b, gen1113g FROM kavo2k_population WHERE kavo2k_population.CODEID = 2",
     {},
     Expect::Rows,
     ""},
    {"dw_pophabpivot",
     {},
     "SELECT bvhcode, ac_year, tot610b, tot610g, tot1113b, tot1113g, sc610b, sc610g, sc1113b, "
     "sc1113g, st610b, st610g, st1113b, st1113g, obc610b, obc610g, obc1113b, obc1113g, gen610b, "
     "gen610g, gen1113b, gen1113g FROM kavo2k_population WHERE kavo2k_population.CODEID = 3",
     {},
     Expect::Rows,
     ""},
    {"dw_tchpivot",
     {},
     "SELECT schcode, ac_year, slno, schmgt, schcat, rururb, clcode, tchcode, tchname, sex, dob, "
     "caste, category, yoj, qualacad, qualprof, clstaught, maintaught, mathupto, engupto, trnbrc, "
     "trncrc, trndiet, trnother, nontchass, maintaught1, udv1, udv2, udv3, udv4, udv5, udv6, udv7, "
     "udv8, udv9, udv10 FROM kavo2k_teacher",
     {},
     Expect::Rows,
     ""},
    {"dw_cross_enrolment",
     {},
     "SELECT marls_totenrolment.schcd, marls_totenrolment.ac_year, marls_totenrolment.c1_totb, "
     "marls_totenrolment.c1_totg, marls_totenrolment.c2_totb, marls_totenrolment.c2_totg, "
     "marls_totenrolment.c3_totb, marls_totenrolment.c3_totg, marls_totenrolment.c4_totb, "
     "marls_totenrolment.c4_totg, marls_totenrolment.c5_totb, marls_totenrolment.c5_totg, "
     "marls_totenrolment.c6_totb, marls_totenrolment.c6_totg, marls_totenrolment.c7_totb, "
     "marls_totenrolment.c7_totg, marls_totenrolment.c8_totb, marls_totenrolment.c8_totg, "
     "marls_district.distname FROM marls_totenrolment, marls_district WHERE "
     "SUBSTR(marls_totenrolment.schcd, 1, 4) = marls_district.distcd",
     {},
     Expect::Rows,
     ""},
    // Frequency windows: analysis tables, column dictionary, years.
    {"frequency_labels",
     {},
     "SELECT PBC_LABL FROM QRYCOL WHERE PBC_TNAM = LTRIM(RTRIM(?)) AND PBC_TYPE = 'N'",
     {"B_DPOPUL"},
     Expect::Rows,
     ""},
    {"two_way_labels",
     {},
     "SELECT PBC_LABL FROM QRYCOL WHERE ( PBC_TNAM =LTRIM ( RTRIM ( ? ) ) ) AND ( PBC_TYPE ='N' ) ",
     {"B_STUD_SC"},
     Expect::Rows,
     ""},
    {"years_general", {}, " SELECT DISTINCT AC_YEAR FROM B_GEN_MAST", {}, Expect::Rows, ""},
    {"years_all_student", {}, " SELECT DISTINCT AC_YEAR FROM B_STUD_ALL", {}, Expect::Rows, ""},
    {"years_population", {}, " SELECT DISTINCT AC_YEAR FROM B_DPOPUL", {}, Expect::Rows, ""},
    {"years_sc_student", {}, "SELECT DISTINCT AC_YEAR FROM B_STUD_SC", {}, Expect::Rows, ""},
    {"years_st_student", {}, "SELECT DISTINCT AC_YEAR FROM B_STUD_ST", {}, Expect::Rows, ""},
    {"label_to_column",
     {},
     " SELECT PBC_CNAM FROM QRYCOL WHERE PBC_LABL = ?",
     {"Class 1 boys"},
     Expect::Rows,
     ""},

    // One-way result tables: named, temporary, counted, shown, dropped.
    {"one_way_create_named",
     {},
     "Create table RES1 (Range VARCHAR2(15) NOT NULL ,C1B VARCHAR2(30) NOT NULL, Frequency "
     "number(10) ) ",
     {},
     Expect::Runs,
     "SELECT COUNT(*) FROM ALL_TAB_COLUMNS WHERE TABLE_NAME = 'RES1'"},
    {"one_way_register",
     {},
     "INSERT INTO TBL (TAB_NAME, CRE_DATE) VALUES (?, SYSDATE)",
     {" RES1"},
     Expect::Runs,
     "SELECT COUNT(*) FROM TBL WHERE CRE_DATE IS NOT NULL"},
    {"catalogue_tables",
     {},
     "SELECT DISTINCT TABLE_NAME FROM ALL_TAB_COLUMNS ",
     {},
     Expect::Rows,
     ""},
    {"one_way_create_temporary",
     {},
     "Create table K1 (Range VARCHAR(15) NOT NULL ,C1B VARCHAR(30) NOT NULL, Frequency integer )  ",
     {},
     Expect::Runs,
     "SELECT COUNT(*) FROM ALL_TAB_COLUMNS WHERE TABLE_NAME = 'K1'"},
    {"one_way_count",
     {},
     " SELECT count(*) FROM B_STUD_ALL WHERE ( C1B >= ?) AND  (C1B<= ?)",
     {10.0, 20.0},
     Expect::Rows,
     ""},
    {"one_way_count_year",
     {},
     " SELECT count(*) FROM B_STUD_ALL WHERE ( C1B >= ?) AND  (C1B<= ?) AND AC_YEAR = ?",
     {10.0, 20.0, "1998-99"},
     Expect::Rows,
     ""},
    {"one_way_insert",
     {"Create table K1 (Range VARCHAR(15) NOT NULL ,C1B VARCHAR(30) NOT NULL, Frequency integer ) "
      " "},
     "INSERT INTO K1 (Range, C1B, Frequency) VALUES (?, ?, ?)",
     {"10-20", "C1B", 17},
     Expect::Runs,
     "SELECT COUNT(*) FROM K1"},
    {"one_way_show",
     {"Create table K1 (Range VARCHAR(15) NOT NULL ,C1B VARCHAR(30) NOT NULL, Frequency integer ) "
      " ",
      "INSERT INTO K1 (Range, C1B, Frequency) VALUES ('10-20', 'C1B', 17)"},
     " SELECT Range , Frequency  FROM K1",
     {},
     Expect::Rows,
     ""},
    {"one_way_drop",
     {"Create table K1 (Range VARCHAR(15) NOT NULL ,C1B VARCHAR(30) NOT NULL, Frequency integer ) "
      " "},
     "Drop Table K1",
     {},
     Expect::Runs,
     ""},

    // Name dialog and register window.
    {"name_dialog_check",
     {},
     "SELECT COUNT(*) FROM ALL_TAB_COLUMNS WHERE TABLE_NAME = ?",
     {"B_GEN_MAST"},
     Expect::Rows,
     ""},
    {"register_list_empty", {}, "SELECT DISTINCT tab_name FROM tbl ", {}, Expect::Runs, ""},
    {"register_drop",
     {"Create table RES1 (Range VARCHAR2(15) NOT NULL ,C1B VARCHAR2(30) NOT NULL, Frequency "
      "number(10) ) ",
      "INSERT INTO TBL (TAB_NAME, CRE_DATE) VALUES (' RES1', SYSDATE)", "Drop Table RES1"},
     "DELETE FROM TBL WHERE LTRIM(RTRIM(TAB_NAME)) = 'RES1'",
     {},
     Expect::Runs,
     ""},

    // Two-way frequency table.
    {"two_way_create",
     {},
     "Create Table QT ( C1B VARCHAR2(15) NOT NULL , C2B VARCHAR2(15) NOT NULL, fre NUMBER(10) ) ",
     {},
     Expect::Runs,
     ""},
    {"two_way_register",
     {},
     " INSERT INTO tbl( tab_name, cre_date)  VALUES ( ' QT', SYSDATE )  ",
     {},
     Expect::Runs,
     "SELECT COUNT(*) FROM TBL WHERE TAB_NAME = ' QT'"},
    {"two_way_count",
     {},
     "SELECT NVL(COUNT(*),0) FROM B_STUD_ALL WHERE (C1B BETWEEN 0 AND 20 ) AND ( C2B BETWEEN 0 AND "
     "20 )",
     {},
     Expect::Rows,
     ""},
    {"two_way_count_year",
     {},
     "SELECT NVL(COUNT(*),0) FROM B_STUD_ALL WHERE (C1B BETWEEN 0 AND 20 ) AND ( C2B BETWEEN 0 AND "
     "20 ) AND AC_YEAR = '1996-97'",
     {},
     Expect::Rows,
     ""},
    {"two_way_insert",
     {"Create Table QT ( C1B VARCHAR2(15) NOT NULL , C2B VARCHAR2(15) NOT NULL, fre NUMBER(10) ) "},
     "INSERT INTO QT ( C1B,C2B,fre ) VALUES ('0-20','0-20',5 ) ",
     {},
     Expect::Runs,
     "SELECT COUNT(*) FROM QT"},
    {"two_way_show",
     {"Create Table QT ( C1B VARCHAR2(15) NOT NULL , C2B VARCHAR2(15) NOT NULL, fre NUMBER(10) ) ",
      "INSERT INTO QT ( C1B,C2B,fre ) VALUES ('0-20','0-20',5 ) "},
     " SELECT C1B , C2B , FRE  FROM QT",
     {},
     Expect::Rows,
     ""},
    {"two_way_drop_with_blank",
     {"Create Table QT ( C1B VARCHAR2(15) NOT NULL , C2B VARCHAR2(15) NOT NULL, fre NUMBER(10) ) "},
     "Drop Table  QT",
     {},
     Expect::Runs,
     ""},

    // Frequency counts without ranges.
    {"counts_by_year",
     {},
     " SELECT ac_year, C1B, count(*) Total_Schools FROM B_STUD_ALL group by ac_year, C1B",
     {},
     Expect::Rows,
     ""},
    {"counts_by_district",
     {},
     " SELECT substr(schcode,1,4) District_Code,ac_year ,SCHMGT, count(*) Total_Schools FROM "
     "B_GEN_MAST group by substr(schcode,1,4),ac_year,SCHMGT",
     {},
     Expect::Rows,
     ""},
    {"counts_population",
     {},
     " SELECT substr(BLKCD,1,4) District_Code,ac_year ,TOT610B, count(*) Total_Schools FROM "
     "B_DPOPUL group by substr(BLKCD,1,4),ac_year,TOT610B",
     {},
     Expect::Rows,
     ""},

    // Prepare Table window.
    {"show_table", {}, "SELECT * FROM B_GEN_MAST", {}, Expect::Rows, ""},
    {"prepare_create",
     {},
     "Create table PT (SCHMGT VARCHAR2(30) NOT NULL ,SCHCAT VARCHAR2(30) NOT NULL, Value "
     "NUMBER(10) "
     ")  ",
     {},
     Expect::Runs,
     ""},
    {"prepare_register",
     {},
     " INSERT INTO tbl( tab_name, cre_date)  VALUES ( ' PT',   sysdate )  ",
     {},
     Expect::Runs,
     ""},
    {"prepare_count_second",
     {},
     "SELECT COUNT(DISTINCT SCHCAT) FROM B_GEN_MAST",
     {},
     Expect::Rows,
     ""},
    {"prepare_count_first",
     {},
     "SELECT COUNT(DISTINCT SCHMGT ) FROM B_GEN_MAST",
     {},
     Expect::Rows,
     ""},
    {"prepare_groups",
     {},
     "SELECT SCHMGT,SCHCAT, count(*)  FROM B_GEN_MAST  GROUP BY SCHMGT,SCHCAT ORDER BY SCHMGT ASC ",
     {},
     Expect::Rows,
     ""},
    {"prepare_insert",
     {"Create table PT (SCHMGT VARCHAR2(30) NOT NULL ,SCHCAT VARCHAR2(30) NOT NULL, Value "
      "NUMBER(10) )  "},
     "INSERT INTO PT(SCHMGT,SCHCAT ,Value) VALUES ('1','2',17) ",
     {},
     Expect::Runs,
     "SELECT COUNT(*) FROM PT WHERE VALUE = 17"},

    // Chi-square and percentile windows.
    {"register_count", {}, "Select Count ( *) From Tbl ", {}, Expect::Rows, ""},
    {"register_names",
     {"INSERT INTO TBL (TAB_NAME, CRE_DATE) VALUES (' PT', SYSDATE)"},
     "SELECT DISTINCT TAB_NAME FROM TBL ",
     {},
     Expect::Rows,
     ""},
    {"percentile_register",
     {"INSERT INTO TBL (TAB_NAME, CRE_DATE) VALUES (' PT', SYSDATE)"},
     "SELECT TAB_NAME FROM TBL ",
     {},
     Expect::Rows,
     ""},
    {"chi_square_columns",
     {},
     "SELECT DISTINCT COLUMN_NAME FROM ALL_TAB_COLUMNS WHERE ( TABLE_NAME =LTRIM ( RTRIM ( ? ) ) "
     ") ",
     {" B_GEN_MAST "},
     Expect::Rows,
     ""},
    {"chi_square_value_type",
     {},
     "SELECT DATA_TYPE FROM ALL_TAB_COLUMNS WHERE (TABLE_NAME = ?) AND (COLUMN_NAME =?)",
     {"B_GEN_MAST", "TOTSTUD"},
     Expect::Rows,
     "SELECT COUNT(*) FROM ALL_TAB_COLUMNS WHERE TABLE_NAME = 'B_GEN_MAST' AND COLUMN_NAME = "
     "'TOTSTUD' AND DATA_TYPE = 'NUMBER'"},
    {"chi_square_crosstab",
     {},
     " SELECT SCHMGT,SCHCAT,TOTSTUD FROM B_GEN_MAST",
     {},
     Expect::Rows,
     ""},

    // Mean deviation and correlation.
    {"number_columns",
     {},
     "SELECT Distinct COLUMN_NAME FROM ALL_TAB_COLUMNS WHERE ( TABLE_NAME =LTRIM ( RTRIM ( ? ) ) ) "
     "AND ( DATA_TYPE ='NUMBER' ) ",
     {"B_STUD_ST"},
     Expect::Rows,
     ""},
    {"mean",
     {},
     "SELECT AVG(NVL(TOTSTUD,0)) , COUNT(NVL(TOTSTUD,0)) FROM B_GEN_MAST WHERE AC_YEAR ='1996-97'",
     {},
     Expect::Rows,
     ""},
    {"mean_deviation",
     {},
     "SELECT SUM(ABS(NVL(TOTSTUD,0)-123.45)) FROM B_GEN_MAST",
     {},
     Expect::Rows,
     ""},
    {"mean_deviation_negative_mean",
     {},
     "SELECT SUM(ABS(NVL(TOTSTUD,0)-(-12.5))) FROM B_GEN_MAST",
     {},
     Expect::Rows,
     ""},
    {"correlation_means",
     {},
     "SELECT AVG(NVL(TOTBOYS,0)), AVG(NVL(TOTGIRLS,0)) FROM B_GEN_MAST WHERE AC_YEAR = '2000-01'",
     {},
     Expect::Rows,
     ""},
    {"correlation_sums",
     {},
     "SELECT SUM((NVL(TOTBOYS,0) - 50.5) * (NVL(TOTGIRLS,0) - (-40.25))), "
     "SQRT(SUM(POWER(NVL(TOTBOYS,0) - 50.5, 2)) * SUM(POWER(NVL(TOTGIRLS,0) - (-40.25), 2))) FROM "
     "B_GEN_MAST WHERE AC_YEAR = '2000-01'",
     {},
     Expect::Rows,
     ""},
};

// Test names and failure messages show the case by its name.
void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

bool is_select(const std::string& sql) {
    std::string head = rt::Upper(rt::Trim(sql).substr(0, 6));
    return head == "SELECT";
}

using rt::db::testing::Driver;

// Every statement on the embedded file and on the database server.
class QuotedStatement : public ::testing::TestWithParam<std::tuple<Case, Driver>> {
  protected:
    void TearDown() override {
        if (!server_db_.empty())
            rt::db::testing::server_admin("postgres",
                                          "DROP DATABASE " + server_db_ + " WITH (FORCE)");
    }
    std::string server_db_;
};

TEST_P(QuotedStatement, RunsOnTheDemoSchema) {
    const Case& c = std::get<0>(GetParam());
    rt::db::Transaction tran;
    if (std::get<1>(GetParam()) == Driver::Embedded) {
        connect(tran, copy_of_template(c.name));
    } else {
        std::string why;
        const std::string from = server_template_db(why);
        if (from.empty()) GTEST_SKIP() << "database server: " << why;
        server_db_ = "tv_" + std::to_string(::getpid()) + "_stmt";
        ASSERT_EQ(rt::db::testing::create_server_database(server_db_, from), "");
        tran.LogID = rt::db::testing::test_server().user;
        tran.LogPass = rt::db::testing::test_server().password;
        connect(tran, rt::db::testing::server_text_for(server_db_));
    }
    for (const std::string& s : c.setup)
        ASSERT_EQ(tran.ExecuteImmediate(s), 0) << s << ": " << tran.SQLErrText;

    long rows = 0;
    long code = 0;
    if (is_select(c.sql)) {
        code =
            tran.retrieve(c.sql, c.binds, [&](const rt::db::RowReader&) { return ++rows, true; });
    } else {
        code = tran.ExecuteImmediate(c.sql, c.binds);
        if (code == 100) code = 0;  // a DML statement that touched no row
    }
    switch (c.expect) {
        case Expect::Rows:
            ASSERT_EQ(code, 0) << tran.SQLErrText;
            EXPECT_GT(rows, 0);
            break;
        case Expect::Runs:
            ASSERT_EQ(code, 0) << tran.SQLErrText;
            break;
        case Expect::Fails:
            EXPECT_NE(code, 0);
            EXPECT_FALSE(tran.SQLErrText.empty());
            break;
    }
    if (!c.check.empty()) {
        long n = 0;
        ASSERT_EQ(tran.SelectInto(c.check, {}, {&n}), 0) << c.check << ": " << tran.SQLErrText;
        EXPECT_GT(n, 0) << c.check;
    }
}

INSTANTIATE_TEST_SUITE_P(AllPieces, QuotedStatement,
                         ::testing::Combine(::testing::ValuesIn(kCases),
                                            ::testing::Values(Driver::Embedded, Driver::Server)),
                         [](const ::testing::TestParamInfo<std::tuple<Case, Driver>>& info) {
                             return std::string(std::get<0>(info.param).name) +
                                    (std::get<1>(info.param) == Driver::Server ? "_Server" : "");
                         });

}  // namespace
}  // namespace telvane_data_test
