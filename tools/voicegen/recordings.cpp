// The recordings of the letters folder and their Portuguese texts.
#include "tools/voicegen/recordings.h"

#include <map>

namespace voicegen {

namespace {

// Names of single characters by code. Letters are written the way the letter is named
// (with accents where the vowel is open), so that the synthesizer says the name and not
// a word.
const std::map<int, std::string>& CharacterNames() {
  // Codes 97 to 122 and the small accented letters from 225 up are left out because Recordings
  // borrows the name of the capital 32 codes below. Code 247 is listed so that it says its own
  // sign instead of borrowing the name of 215.
  static const std::map<int, std::string> names = {
      {32, "espaço"},
      {33, "exclamação"},
      {34, "aspas"},
      {35, "sustenido"},
      {36, "cifrão"},
      {37, "por cento"},
      {38, "é comercial"},
      {39, "apóstrofo"},
      {40, "abre parênteses"},
      {41, "fecha parênteses"},
      {42, "asterisco"},
      {43, "mais"},
      {44, "vírgula"},
      {45, "traço"},
      {46, "ponto"},
      {47, "barra"},
      {48, "zero"},
      {49, "um"},
      {50, "dois"},
      {51, "três"},
      {52, "quatro"},
      {53, "cinco"},
      {54, "seis"},
      {55, "sete"},
      {56, "oito"},
      {57, "nove"},
      {58, "dois pontos"},
      {59, "ponto e vírgula"},
      {60, "menor que"},
      {61, "igual"},
      {62, "maior que"},
      {63, "interrogação"},
      {64, "arroba"},
      {65, "á"},
      {66, "bê"},
      {67, "cê"},
      {68, "dê"},
      {69, "é"},
      {70, "éfe"},
      {71, "gê"},
      {72, "agá"},
      {73, "í"},
      {74, "jóta"},
      {75, "cá"},
      {76, "éle"},
      {77, "ême"},
      {78, "êne"},
      {79, "ó"},
      {80, "pê"},
      {81, "quê"},
      {82, "érre"},
      {83, "ésse"},
      {84, "tê"},
      {85, "ú"},
      {86, "vê"},
      {87, "dáblio"},
      {88, "xis"},
      {89, "ípsilon"},
      {90, "zê"},
      {91, "abre colchete"},
      {92, "barra invertida"},
      {93, "fecha colchete"},
      {94, "circunflexo"},
      {95, "sublinhado"},
      {96, "crase"},
      {123, "abre chave"},
      {124, "barra vertical"},
      {125, "fecha chave"},
      {126, "til"},
      // Windows-1252 signs that text from the web is full of.
      {128, "euro"},
      {130, "vírgula baixa"},
      {132, "aspas baixas"},
      {133, "reticências"},
      {137, "por mil"},
      {145, "apóstrofo"},
      {146, "apóstrofo"},
      {147, "aspas"},
      {148, "aspas"},
      {149, "marcador"},
      {150, "traço"},
      {151, "travessão"},
      {152, "til"},
      {153, "marca comercial"},
      {160, "espaço"},
      {161, "exclamação invertida"},
      {162, "centavos de dólar"},
      {163, "libras"},
      {164, "símbolo de moeda"},
      {165, "iene"},
      {166, "barra interrompida"},
      {167, "parágrafo"},
      {168, "trema"},
      {169, "copyright"},
      {170, "ordinal feminino"},
      {171, "aspas esquerdas"},
      {172, "negação"},
      {173, "hífen"},
      {174, "marca registrada"},
      {175, "mácron"},
      {176, "grau"},
      {177, "mais ou menos"},
      {178, "elevado ao quadrado"},
      {179, "elevado ao cubo"},
      {180, "acento agudo"},
      {181, "mi"},
      {182, "pi"},
      {183, "ponto no meio"},
      {184, "cedilha"},
      {185, "expoente um"},
      {186, "ordinal masculino"},
      {187, "aspas direitas"},
      {188, "um quarto"},
      {189, "um meio"},
      {190, "três quartos"},
      {191, "interrogação invertida"},
      {192, "á grave"},
      {193, "á agudo"},
      {194, "á circunflexo"},
      {195, "á com til"},
      {196, "á com trema"},
      {197, "á bola"},
      {198, "á é"},
      {199, "cê cedilha"},
      {200, "é grave"},
      {201, "é agudo"},
      {202, "é circunflexo"},
      {203, "é com trema"},
      {204, "í grave"},
      {205, "í agudo"},
      {206, "í circunflexo"},
      {207, "í com trema"},
      {208, "dê cortado"},
      {209, "êne com til"},
      {210, "ó grave"},
      {211, "ó agudo"},
      {212, "ó circunflexo"},
      {213, "ó com til"},
      {214, "ó com trema"},
      {215, "vezes"},
      {216, "ó cortado"},
      {217, "ú grave"},
      {218, "ú agudo"},
      {219, "ú circunflexo"},
      {220, "ú com trema"},
      {247, "dividido por"},
  };
  return names;
}

// The phonetic word of each letter, said when the field editor is asked for a letter's
// phonetic name.
const char* const kPhoneticWords[26] = {
    "á de amor",   "bê de bola",    "cê de casa",       "dê de dado",    "é de escola",
    "éfe de faca", "gê de gato",    "agá de hotel",     "í de igreja",   "jóta de janela",
    "cá de quilo", "éle de lua",    "ême de maria",     "êne de navio",  "ó de ovo",
    "pê de pato",  "quê de queijo", "érre de rato",     "ésse de sapo",  "tê de tatu",
    "ú de uva",    "vê de vaca",    "dáblio de uísque", "xis de xícara", "ípsilon de iate",
    "zê de zebra",
};

}  // namespace

// Builds the list in a fixed order: one entry per named character code, then "_unknown", the
// prompts, the phonetic words, and the number, hour and date words. WriteRecordings writes the
// files in this order.
std::vector<Recording> Recordings() {
  std::vector<Recording> out;
  const auto& names = CharacterNames();
  // Each code from 32 to 255 is tried. A code with neither a table entry nor a capital to borrow
  // from gets no recording, for example 127, or 255, whose capital 223 is absent.
  for (int code = 32; code <= 255; ++code) {
    std::string name;
    auto found = names.find(code);
    if (found != names.end()) {
      name = found->second;
    } else if (code >= 97 && code <= 122) {
      // at cannot miss here, since every code from 65 to 90 is in the table; for example, 97 takes
      // the name of 65, "á".
      name = names.at(code - 32);  // small letters are named like capitals
    } else if (code == 224) {
      name = names.at(192);
    } else if (code >= 225) {
      // find is used, not at, because some capitals such as 223 have no entry and the code is then
      // simply skipped.
      auto capital = names.find(code - 32);
      if (capital != names.end()) name = capital->second;
    }
    // The file name is "_" followed by the decimal code, for example "_65" for A.
    if (!name.empty()) out.push_back({"_" + std::to_string(code), name});
  }
  // "_unknown" has no code of its own and is always present, whatever the table holds.
  out.push_back({"_unknown", "caractere desconhecido"});

  // Prompts of the speech front end and the field editor.
  const Recording prompts[] = {
      {"_zero", "zero"},
      {"_MENOS", "menos"},
      {"_SEMBAT", "sem bateria"},
      {"_SEMENER", "sem energia externa"},
      {"_DEL", "apagado"},
      {"_FALACI", "falar caracteres ligado"},
      {"_FALDLG", "falar caracteres desligado"},
      {"_VELOC", "velocidade"},
      {"_APFCPO", "apagado até o fim do campo"},
      {"_APICPO", "apagado até o início do campo"},
      {"_CPOAPA", "campo apagado"},
  };
  out.insert(out.end(), std::begin(prompts), std::end(prompts));
  for (int k = 0; k < 26; ++k) {
    // 'A' + k is an int, so to_string writes its decimal code: k = 0 gives "_FON65" and "_FON97",
    // and both files say "á de amor".
    out.push_back({"_FON" + std::to_string('A' + k), kPhoneticWords[k]});
    out.push_back({"_FON" + std::to_string('a' + k), kPhoneticWords[k]});
  }

  // Number, hour and date words, named as the number reader asks for them: "_" and the
  // word without nasal marks, cut to eight characters.
  const Recording words[] = {
      {"_um", "um"},
      {"_uma", "uma"},
      {"_dois", "dois"},
      {"_duas", "duas"},
      {"_tres", "três"},
      {"_quatro", "quatro"},
      {"_cinco", "cinco"},
      {"_seis", "seis"},
      {"_sete", "sete"},
      {"_oito", "oito"},
      {"_nove", "nove"},
      {"_dez", "dez"},
      {"_onze", "onze"},
      {"_doze", "doze"},
      {"_treze", "treze"},
      {"_quatorz", "quatorze"},
      {"_quinze", "quinze"},
      {"_dezesse", "dezesseis"},
      {"_dezeset", "dezessete"},
      {"_dezoito", "dezoito"},
      {"_dezenov", "dezenove"},
      {"_vinte", "vinte"},
      {"_trinta", "trinta"},
      {"_quarent", "quarenta"},
      {"_cinquen", "cinquenta"},
      {"_sessent", "sessenta"},
      {"_setenta", "setenta"},
      {"_oitenta", "oitenta"},
      {"_noventa", "noventa"},
      {"_cem", "cem"},
      {"_cento", "cento"},
      {"_duzento", "duzentos"},
      {"_trezent", "trezentos"},
      {"_quatroc", "quatrocentos"},
      {"_quinhen", "quinhentos"},
      {"_seiscen", "seiscentos"},
      {"_setecen", "setecentos"},
      {"_oitocen", "oitocentos"},
      {"_novecen", "novecentos"},
      {"_e", "e"},
      {"_mil", "mil"},
      {"_milhao", "milhão"},
      {"_milhoes", "milhões"},
      {"_bilhao", "bilhão"},
      {"_bilhoes", "bilhões"},
      {"_trilhao", "trilhão"},
      {"_trilhoe", "trilhões"},
      {"_hora", "hora"},
      {"_horas", "horas"},
      {"_minuto", "minuto"},
      {"_minutos", "minutos"},
      {"_de", "de"},
      {"_primeir", "primeiro"},
      {"_Domingo", "domingo"},
      {"_Segunda", "segunda"},
      {"_Terca", "terça"},
      {"_Quarta", "quarta"},
      {"_Quinta", "quinta"},
      {"_Sexta", "sexta"},
      {"_Sabado", "sábado"},
      {"_Janeiro", "janeiro"},
      {"_Feverei", "fevereiro"},
      {"_Marco", "março"},
      {"_Abril", "abril"},
      {"_Maio", "maio"},
      {"_Junho", "junho"},
      {"_Julho", "julho"},
      {"_Agosto", "agosto"},
      {"_Setembr", "setembro"},
      {"_Outubro", "outubro"},
      {"_Novembr", "novembro"},
      {"_Dezembr", "dezembro"},
  };
  // Word names are at most eight characters, so a longer word is cut short, as with "_quatorz" for
  // quatorze.
  out.insert(out.end(), std::begin(words), std::end(words));
  return out;
}

std::vector<std::string> TouchToneNames() {
  std::vector<std::string> names;
  // Twelve names, in the order of the string: the ten digits, then "dtmf_X" and "dtmf_#".
  for (char c : std::string("0123456789X#")) names.push_back(std::string("dtmf_") + c);
  return names;
}

}  // namespace voicegen
