// The command table: every command word of the language and its handler.
#include <unordered_map>

#include "interpreter/commands.h"
#include "speech/speech.h"

namespace interpreter {
namespace {

// Several entries may share one handler, so each spelling of a command is its own word.
struct Entry {
  const char* word;
  Handler handler;
};

// Words are upper-cased Windows-1252: LÊ, TÍTULO and SENÃO carry their accented letters.
constexpr Entry kCommands[] = {
    {"MIDI", CmdMidi},
    {"DEBUG", CmdDebug},
    {"TAMARQ", CmdTamArq},
    {"SEJA", CmdSeja},
    {"TELA", CmdTela},
    {"COR", CmdCor},
    {"FUNDO", CmdFundo},
    {"ABRE", CmdAbre},
    {"FECHA", CmdFecha},
    {"INTERNET", CmdInternet},
    {"CONECTA", CmdConecta},
    {"ATIVASSL", CmdAtivaSsl},
    {"SERVE", CmdServe},
    {"OBSERVA", CmdObserva},
    {"ESCREVE", CmdEscreve},
    {"BIPA", CmdBipa},
    {"SOMA", CmdSoma},
    {"SUBTRAI", CmdSubtrai},
    {"MULTIPLICA", CmdMultiplica},
    {"DIVIDE", CmdDivide},
    {"CONCATENA", CmdConcatena},
    {"COPIA", CmdCopia},
    {"SOLETRA", CmdSoletra},
    {"LISTA", CmdLista},
    {"FALAHORA", CmdFalaHora},
    {"TITULO", CmdTitulo},
    {"T\xCDTULO", CmdTitulo},
    {"DELETA", CmdDeleta},
    {"SUBSTITUI", CmdSubstitui},
    {"TOCA", CmdToca},
    {"FALA", CmdFala},
    {"MCI", CmdMci},
    {"L\xCA", CmdLe},
    {"LE", CmdLe},
    {"CHECA", CmdCheca},
    {"REMOVE", CmdRemove},
    {"RENOMEIA", CmdRenomeia},
    {"REPLICA", CmdReplica},
    {"CMD", CmdCmd},
    {"ESPERA", CmdEspera},
    {"DIGITA", CmdDigita},
    {"ACIONA", CmdAciona},
    {"CLICA", CmdClica},
    {"CAPTURA", CmdCaptura},
    {"TRANSFERE", CmdTransfere},
    {"JANELA", CmdJanela},
    {"DESVIA", CmdDesvia},
    {"SE", CmdSe},
    {"SENAO", CmdSenao},
    {"SEN\xC3O", CmdSenao},
    {"ENQUANTO", CmdEnquanto},
    {"REPETE", CmdRepete},
    {"FIM", CmdFim},
    {"EXECUTA", CmdExecuta},
    {"EXISTEPROG", CmdExisteProg},
    {"DIR", CmdDir},
    {"BUSCA", CmdBusca},
    {"TERMINA", CmdTermina},
    {"CHAMA", CmdChama},
    {"RETORNA", CmdRetorna},
    {"RANDOMIZA", CmdRandomiza},
    {"IP", CmdIp},
    {"MSAA", CmdMsaa},
    {"MENU", CmdMenu},
    {"MEMORIA", CmdMemoria},
    {"IMAGEM", CmdImagem},
    {"SENSOR", CmdSensor},
    {"ANSIPARAUTF8", CmdAnsiParaUtf8},
    {"UTF8PARAANSI", CmdUtf8ParaAnsi},
    {"HTTP", CmdHttp},
    {"HANDLE", CmdHandle},
    {"TRAZDAREDE", CmdTrazDaRede},
    {"MENSAGEM", CmdMensagem},
    {"CODBASE64", CmdCodBase64},
    {"REMOVEQUOTED", CmdRemoveQuoted},
    {"ADQUOTED", CmdAdQuoted},
    {"CODARQBASE64", CmdCodArqBase64},
    {"DECODARQBASE64", CmdDecodArqBase64},
    {"DECODBASE64", CmdDecodBase64},
    {"ALARME", CmdAlarme},
};

// Built once, on the first call, and kept for the program's life. The keys are views into
// kCommands' string literals, which live as long as the program, so the map owns no text. If a
// word were listed twice, emplace would keep the first entry.
const std::unordered_map<std::string_view, Handler>& Table() {
  static const std::unordered_map<std::string_view, Handler> table = [] {
    std::unordered_map<std::string_view, Handler> map;
    for (const Entry& entry : kCommands) map.emplace(entry.word, entry.handler);
    return map;
  }();
  return table;
}

}  // namespace

// The lookup is exact and case-sensitive, so the caller must upper-case the word first. "SEJA"
// finds CmdSeja, "seja" gives nullptr, and the run path turns nullptr into InvalidCommand.
Handler FindHandler(std::string_view upperWord) {
  const auto& table = Table();
  auto found = table.find(upperWord);
  return found == table.end() ? nullptr : found->second;
}

bool InvalidCommand(std::string_view upperWord) {
  // The message is in the same single-byte code page as the table's words.
  std::string message = "Comando inv\xE1lido: ";
  message += upperWord;
  speech::WriteLineSpeak(message);
  // It always fails, so that it can be returned as the command's own result. The run loop then
  // sets its error flag and stops.
  return false;
}

}  // namespace interpreter
