// Teams: the record of one team file's DefineTeam line and its three objects, and
// the catalogue of the team files that "teams.cat" lists.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CGameObject;

struct TeamRecord {
  static constexpr size_t kFieldSize = 32;  // each text at most 31 characters

  std::string fileName;
  std::string name;
  std::string environment;
  std::string logo;
  std::string selectLogo;
  std::string selectText;
  std::string selectTitle;
  std::string selectAnimation;
  CGameObject* objects[3] = {};  // not owned: they live in the object table
};

class CTeamCatalog {
 public:
  static constexpr int kMaxTeams = 30;

  // Reads "teams.cat" and every listed team file's DefineTeam line.
  CTeamCatalog();
  ~CTeamCatalog();
  CTeamCatalog(const CTeamCatalog&) = delete;
  CTeamCatalog& operator=(const CTeamCatalog&) = delete;

  int16_t Count() const { return count; }
  // The entry, or null outside 0..Count()-1.
  const TeamRecord* Entry(int index) const;

 private:
  std::vector<std::unique_ptr<TeamRecord>> records;
  int16_t count = 0;
};
