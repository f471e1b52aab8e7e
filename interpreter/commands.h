// Every command handler: each takes the trimmed argument text and returns success.
#pragma once

#include <string_view>

#include "interpreter/state.h"

namespace interpreter {

// The handler of an upper-cased command word, or nullptr.
Handler FindHandler(std::string_view upperWord);

// Writes "Comando inválido: " and the upper-cased command word; fails.
bool InvalidCommand(std::string_view upperWord);

// Gives every handler the same signature, so that each can be stored in kCommands and called with
// the argument text alone. The macro is undefined after the list.
#define ORVALO_HANDLER(name) bool name(std::string_view argument)
ORVALO_HANDLER(CmdMidi);
ORVALO_HANDLER(CmdDebug);
ORVALO_HANDLER(CmdTamArq);
// The compiler recognises this handler by its address and builds a compiled form for it. It does
// the same for CmdSoma, CmdConcatena, CmdSubstitui, CmdCopia, CmdSe, CmdEnquanto, CmdRepete,
// CmdFim, CmdSenao, CmdDesvia, CmdChama, CmdLista and CmdRetorna. The handler itself still runs
// whenever that form falls back to text.
ORVALO_HANDLER(CmdSeja);
ORVALO_HANDLER(CmdTela);
ORVALO_HANDLER(CmdCor);
ORVALO_HANDLER(CmdFundo);
ORVALO_HANDLER(CmdAbre);
ORVALO_HANDLER(CmdFecha);
ORVALO_HANDLER(CmdInternet);
ORVALO_HANDLER(CmdConecta);
ORVALO_HANDLER(CmdAtivaSsl);
ORVALO_HANDLER(CmdServe);
ORVALO_HANDLER(CmdObserva);
ORVALO_HANDLER(CmdEscreve);
ORVALO_HANDLER(CmdBipa);
ORVALO_HANDLER(CmdSoma);
ORVALO_HANDLER(CmdSubtrai);
ORVALO_HANDLER(CmdMultiplica);
ORVALO_HANDLER(CmdDivide);
ORVALO_HANDLER(CmdConcatena);
ORVALO_HANDLER(CmdCopia);
ORVALO_HANDLER(CmdSoletra);
ORVALO_HANDLER(CmdLista);
ORVALO_HANDLER(CmdFalaHora);
// The table reaches this handler from two words. Since it receives only the argument, it cannot
// tell which spelling was used; the same holds for CmdLe and CmdSenao.
ORVALO_HANDLER(CmdTitulo);
ORVALO_HANDLER(CmdDeleta);
ORVALO_HANDLER(CmdSubstitui);
ORVALO_HANDLER(CmdToca);
ORVALO_HANDLER(CmdFala);
ORVALO_HANDLER(CmdMci);
ORVALO_HANDLER(CmdLe);
ORVALO_HANDLER(CmdCheca);
ORVALO_HANDLER(CmdRemove);
ORVALO_HANDLER(CmdRenomeia);
ORVALO_HANDLER(CmdReplica);
ORVALO_HANDLER(CmdCmd);
ORVALO_HANDLER(CmdEspera);
ORVALO_HANDLER(CmdDigita);
ORVALO_HANDLER(CmdAciona);
ORVALO_HANDLER(CmdClica);
ORVALO_HANDLER(CmdCaptura);
ORVALO_HANDLER(CmdTransfere);
ORVALO_HANDLER(CmdJanela);
ORVALO_HANDLER(CmdDesvia);
// A one-line SE carries the command that follows its condition. The compiler compiles that command
// too, down to a bounded nesting depth.
ORVALO_HANDLER(CmdSe);
ORVALO_HANDLER(CmdSenao);
ORVALO_HANDLER(CmdEnquanto);
ORVALO_HANDLER(CmdRepete);
// The compiler turns FIM ENQUANTO and FIM REPETE into linked jumps back to their heads. Any other
// non-empty FIM argument compiles to an instruction that does nothing.
ORVALO_HANDLER(CmdFim);
ORVALO_HANDLER(CmdExecuta);
ORVALO_HANDLER(CmdExisteProg);
ORVALO_HANDLER(CmdDir);
ORVALO_HANDLER(CmdBusca);
ORVALO_HANDLER(CmdTermina);
ORVALO_HANDLER(CmdChama);
ORVALO_HANDLER(CmdRetorna);
ORVALO_HANDLER(CmdRandomiza);
ORVALO_HANDLER(CmdIp);
ORVALO_HANDLER(CmdMsaa);
ORVALO_HANDLER(CmdMenu);
ORVALO_HANDLER(CmdImagem);
ORVALO_HANDLER(CmdSensor);
ORVALO_HANDLER(CmdAnsiParaUtf8);
ORVALO_HANDLER(CmdUtf8ParaAnsi);
ORVALO_HANDLER(CmdHttp);
ORVALO_HANDLER(CmdHandle);
ORVALO_HANDLER(CmdTrazDaRede);
ORVALO_HANDLER(CmdMensagem);
ORVALO_HANDLER(CmdCodBase64);
ORVALO_HANDLER(CmdRemoveQuoted);
ORVALO_HANDLER(CmdAdQuoted);
ORVALO_HANDLER(CmdCodArqBase64);
ORVALO_HANDLER(CmdDecodArqBase64);
ORVALO_HANDLER(CmdDecodBase64);
ORVALO_HANDLER(CmdAlarme);
// The order of these declarations need not follow the table; each only has to be declared before
// kCommands names it.
ORVALO_HANDLER(CmdMemoria);
#undef ORVALO_HANDLER

}  // namespace interpreter
