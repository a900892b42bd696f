/*
 * Supplies the SQL for the report tables as fixed text, with every table keyed by report number
 * nNo; no index is unique, so duplicate catalogue rows are possible and CQzrnTree has to cope with
 * them.
 */
#include "report/qz_rn_tables.h"

const std::vector<std::string>& QzrnCreateStatements() {
  // Each index follows its table because it can't be created first. The 15 characters of sSubNo
  // set the path limits in CQzrnTree::GenerateSubtables: a 12-character path plus a backslash and
  // "12" makes 15.
  static const std::vector<std::string> statements = {
      "Create Table bbInfo(nNo Long,sNa Char(60),sCopyRight Char(10),sWritePsd Char(20),"
      "sReadPsd Char(20),nRowNum Long,nColNum Long)",
      "Create Index bbInfo On bbInfo(nNo)",
      "Create Table bbInfo1(nNo Long,rectBound char(30),rectStatic char(30),sizePaper char(12),"
      "bIsRowFirst Long,nScrFact Long,nLpFact Long)",
      "Create Index bbInfo1 On bbInfo1(nNo)",
      "Create Table bbInfo2(nNo Long,sFlg Char(1),sValue Char(20))",
      "Create Index bbInfo2 On bbInfo2(nNo,sFlg)",
      "Create Table bbInfo3(nNo Long,sFlg Char(1),nxy Long,nValue Long)",
      "Create Index bbInfo3 On bbInfo3(nNo,sFlg,nxy)",
      "Create Table bbInfo4(nNo Long,sFlg Char(1),nx Long,ny Long,sValue char(30))",
      "Create Index bbInfo4 On bbInfo4(nNo,sFlg,nx,ny)",
      "Create Table bbInfo5(nNo Long,sFlg Char(1),nx Long,ny Long,sValue char(250))",
      "Create Index bbInfo5 On bbInfo5(nNo,sFlg,nx,ny)",
      "Create Table bbInfo6(nNo Long,sSubNo char(15),nx Long,ny Long,sValue char(250))",
      "Create Index bbInfo6 On bbInfo6(nNo,sSubNo,nx,ny)",
      "Create Table bbInfo7(nNo Long,sSubNo char(15),sNa Char(60),srptNo Char(20))",
      "Create Index bbInfo7 On bbInfo7(nNo,sSubNo)",
  };
  return statements;
}
