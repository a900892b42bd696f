#pragma once
// The statements of the framework tables of a year data file, in the order
// CQzApp::CreateTables runs them. The page-setup and font tables are made
// by the page-setup record, the module tables by each module.

#include <iterator>

namespace qz_schema {

inline constexpr char kCreateSysTab[] =
    "CREATE TABLE SYSTAB(NA CHAR(40),KJ CHAR(8),AN CHAR(10),PY LONG,MM LONG,JT CHAR(3),"
    "T1 CHAR(8),T13 CHAR(8))";
// SYSCSTAB and its index: qz_syscs::kCreateTable, qz_syscs::kCreateIndex.
inline constexpr char kCreateOpr[] = "CREATE TABLE OPR(OPNO CHAR(3),NA CHAR(8),PSD CHAR(98))";
inline constexpr char kCreatePwr[] = "CREATE TABLE PWR(OPNO CHAR(3),PWR CHAR(4))";
inline constexpr char kCreatePwrIndex[] = "CREATE INDEX PWR ON PWR(OPNO)";
inline constexpr const char* kCreateFormTables[] = {
    "CREATE TABLE QzFormList(nFlag LONG,nForm LONG,sFna CHAR(200),nOpen LONG,nTopNum LONG)",
    "CREATE TABLE QzFormFormula(nFlag LONG,nForm LONG,nCol LONG,nType LONG,nFact LONG,"
    "nLess LONG,nMore LONG,sFormula CHAR(200))",
    "CREATE TABLE QzFormTopWord(nFlag LONG,nForm LONG,nCol1 LONG,nRow1 LONG,nCol2 LONG,"
    "nRow2 LONG,sWords CHAR(100))",
    "CREATE TABLE QzFormHeadNote(nFlag LONG,nForm LONG,bIsTail LONG,nRow LONG,nColPecent LONG,"
    "bIsUse LONG,bIsSystem LONG,sNote CHAR(20),sWords CHAR(200))",
};
// The names of the tables kCreateFormTables makes, in the same order.
inline constexpr const char* kFormTableNames[] = {"QzFormList", "QzFormFormula", "QzFormTopWord",
                                                  "QzFormHeadNote"};
static_assert(std::size(kFormTableNames) == std::size(kCreateFormTables));
inline constexpr char kCreateQzVar[] =
    "CREATE TABLE QZVAR(nSoft LONG,nNo LONG,SVAR CHAR(10),SEXP CHAR(200),SNOTE CHAR(60),"
    "NTYPE LONG)";
inline constexpr char kCreateQzVarIndex[] = "Create Index QZVAR On QZVAR(nSoft,nNo)";

// Default rows of a new year file.
inline constexpr char kInsertSysTab[] =
    "INSERT INTO SYSTAB(NA,KJ,PY,MM,JT,T1,T13) VALUES('××单位','×××',%d,0,'031','×××','')";
inline constexpr char kSystemOperator[] = "101";
inline constexpr char kSystemOperatorName[] = "管理员";
inline constexpr char kSecondOperator[] = "102";
inline constexpr char kSecondOperatorName[] = "×××";

}  // namespace qz_schema
