// The script checker on small scripts: each case's findings, as "LINE: message".
#include "interpreter/verify.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/cp1252.h"
#include "support/cases.h"

namespace {

using interpreter::Finding;

// Lines are written in UTF-8 here and checked as the interpreter stores them.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(base::Utf8ToCp1252(text.substr(start, end - start)));
    start = end + 1;
  }
  return lines;
}

std::vector<std::string> Found(const std::vector<Finding>& findings) {
  std::vector<std::string> out;
  for (const Finding& finding : findings)
    out.push_back(std::to_string(finding.line) + ": " + base::Cp1252ToUtf8(finding.message));
  return out;
}

struct Case {
  std::string script;
  std::vector<std::string> findings;
};

TEST(VerifyScript, FindsWhatTheTextAloneShows) {
  const Case cases[] = {
      // Clean: labels in any letter case, a jump through a variable, blocks that close,
      // a one-line SE whose command is a jump, a loop head after a jump.
      {"DESVIA @Entrada\n@entrada\nSE a = 1\nESCREVE \"x\"\nSENÃO\nESCREVE \"y\"\nFIM SE\n"
       "SEJA c = \"fim\"\nSE a = 2 DESVIA c\nREPETE i 3\nESCREVE i\nFIM REPETE\nDESVIA @fim\n"
       "ENQUANTO a < 3\nSOMA a 1\nFIM  ENQUANTO\n* comentário\n@fim\nTERMINA",
       {}},
      // A label defined twice: both lines, the first one named as the one jumps reach.
      {"@a\nESCREVE \"1\"\n@b\n@A\n",
       {"1: rótulo @a definido mais de uma vez (linhas 1, 4); DESVIA e CHAMA vão ao da linha 1",
        "4: rótulo @a definido mais de uma vez (linhas 1, 4); DESVIA e CHAMA vão ao da linha 1"}},
      // Jumps to labels that do not exist, also from one-line SE (nested too); a label with
      // trailing spaces is not the one DESVIA names.
      {"DESVIA @nada\nSE a = 1 CHAMA @outro\nSE a = 1 SE b = 2 DESVIA @longe\n@perto \n"
       "DESVIA @perto\nESCREVE \"DESVIA @texto\"",
       {"1: DESVIA para um rótulo que não existe: @nada",
        "2: CHAMA para um rótulo que não existe: @outro",
        "2: aviso: linha que nunca executa (vem depois de DESVIA e não tem rótulo)",
        "3: DESVIA para um rótulo que não existe: @longe",
        "5: DESVIA para um rótulo que não existe: @perto",
        "6: aviso: linha que nunca executa (vem depois de DESVIA e não tem rótulo)"}},
      {"DESVIA\nCHAMA @um dois\n@um",
       {"1: DESVIA sem rótulo", "2: CHAMA para um nome de rótulo com espaço: @um dois",
        "2: aviso: linha que nunca executa (vem depois de DESVIA e não tem rótulo)"}},
      // Unknown command words; a tab is part of the word, as when the line runs.
      {"ESCREVA \"oi\"\nDEBUG\tX\nlê a",
       {"1: comando desconhecido: ESCREVA", "2: comando desconhecido: DEBUG\tX"}},
      // Block ends without a head, and heads without an end.
      {"FIM SE\nSENAO\nFIM ENQUANTO\nFIM REPETE\nSE a = 1\nENQUANTO a < 2\nREPETE i 2",
       {"1: FIM SE sem um SE de bloco acima", "2: SENÃO sem um SE de bloco acima",
        "3: FIM ENQUANTO sem um ENQUANTO acima", "4: FIM REPETE sem um REPETE acima",
        "5: SE de bloco sem FIM SE abaixo", "6: ENQUANTO sem FIM ENQUANTO abaixo",
        "7: REPETE sem FIM REPETE abaixo"}},
      // Nested blocks pair from the inside out.
      {"SE a = 1\nSE b = 1\nFIM SE\nFIM SE\nFIM SE", {"5: FIM SE sem um SE de bloco acima"}},
      // After RETORNA or TERMINA, a line with no label never runs; SENÃO and FIM are
      // reached by the skips of their blocks.
      {"@s\nRETORNA\nESCREVE \"a\"\nTERMINA\n\nSOMA a 1\nSE a = 1\nDESVIA @s\nSENÃO\n"
       "RETORNA\nFIM SE\n",
       {"3: aviso: linha que nunca executa (vem depois de RETORNA e não tem rótulo)",
        "6: aviso: linha que nunca executa (vem depois de TERMINA e não tem rótulo)"}},
      // A one-line SE's command is where the condition's reading ends: a letter is a
      // value of its own (so "DESVIA" compares D and leaves "ESVIA ..."), a quoted text is
      // one value, and an unknown word there is found.
      {"SE a = DESVIA DESVIA @longe\nSE a = \"DESVIA\" DESVIA @longe\nSE a = 1 ESCREVA \"x\"\n"
       "SE a = 1 SE b = 2 LEIA b",
       {"1: comando desconhecido: ESVIA", "2: DESVIA para um rótulo que não existe: @longe",
        "3: comando desconhecido: ESCREVA", "4: comando desconhecido: LEIA"}},
      {"  @recuado\nDESVIA @recuado",
       {"1: aviso: rótulo recuado, que DESVIA e CHAMA não acham: @recuado",
        "2: DESVIA para um rótulo que não existe: @recuado"}},
  };
  testing_support::ForEachCase(cases, &Case::script, [](const Case& c) {
    EXPECT_EQ(Found(interpreter::VerifyScript(Lines(c.script))), c.findings);
  });
}

// The load-time warning: one finding per label, on its second definition.
TEST(VerifyScript, DuplicateLabelsGiveOneWarningEach) {
  std::vector<std::string> found =
      Found(interpreter::DuplicateLabels(Lines("@a\n@b\n@a\n@b\n@a\nESCREVE \"x\"\nDESVIA @nada")));
  EXPECT_EQ(found, (std::vector<std::string>{
                       "3: rótulo @a definido mais de uma vez (linhas 1, 3, 5); DESVIA e CHAMA "
                       "vão ao da linha 1",
                       "4: rótulo @b definido mais de uma vez (linhas 2, 4); DESVIA e CHAMA vão "
                       "ao da linha 2"}));
  EXPECT_TRUE(interpreter::DuplicateLabels(Lines("@a\n@b")).empty());
}

}  // namespace
