// What a shim may do around its driver call. Without a tools instance, all of it does nothing.
#pragma once

#include "instance.h"

namespace k17::trace::es1 {

// The id of an entry's call record; 0 for an entry that is never recorded.
constexpr uint32_t call_record_id(Es1Slot slot) {
    switch (slot) {
#define ES1_CALL(item, name) \
    case Es1Slot::name:      \
        return record_id(Y3DToolsApi::Es1, Y3DToolsRecordClass::Call, item);
#include "k17/es1_call_items.inc"
    default:
        return 0;
    }
}

// How an entry's array of values is recorded: always `words` long, of which the first `filled`
// come from the application and the rest are 0.
struct ValueArray {
    size_t words;
    size_t filled;
};

// `pname` is the argument before the array, if there is one.
ValueArray value_array_of(Es1Slot slot, GLenum pname);

template <typename T>
constexpr bool kIsOutput = std::is_pointer_v<T> && !std::is_const_v<std::remove_pointer_t<T>>;

// The other entries leave out where their answers go.
constexpr bool records_output_addresses(Es1Slot slot) {
    return slot == Es1Slot::glReadPixels || (slot >= Es1Slot::glGetPerfMonitorGroupsTVX &&
                                             slot <= Es1Slot::glGetPerfMonitorCounterDataTVX);
}

// A call's arguments as the words of its record.
class ArgumentWords {
public:
    template <typename... Arguments>
    explicit ArgumentWords(Es1Slot slot, Arguments... arguments) : slot_(slot) {
        (add(arguments), ...);
    }

    Bytes bytes() const { return words_.bytes(); }

private:
    template <typename T>
    void add(T value) {
        if (kIsOutput<T> && !records_output_addresses(slot_)) return;
        words_.add(value);
        previous_ = to_word(value);
    }

    // GLfixed is a GLint. Every other pointer is recorded as the address that it is.
    void add(const GLfloat* values) { add_array(values); }
    void add(const GLint* values) { add_array(values); }
    void add(const GLshort* values) { add_array(values); }

    template <typename T>
    void add_array(const T* values) {
        const auto [words, filled] = value_array_of(slot_, previous_);
        for (size_t i = 0; i < words; ++i) words_.add(values && i < filled ? values[i] : T{});
    }

    Es1Slot slot_;
    gl::Payload words_;
    uint32_t previous_ = 0;
};

class TracedCall {
public:
    explicit TracedCall(Es1Slot slot) : slot_(slot) {}

    // Null without an instance, which none of the questions below then answers with true.
    YglToolsInstance* tools() const { return tools_.get(); }

    bool is_on(OverrideSwitch kind) const { return tools_ && tools_->overrides.*kind; }
    bool is_on(LoggingSwitch kind) const { return tools_ && tools_->logging.*kind; }
    // The switch is on, and a capture is running.
    bool captures(LoggingSwitch kind) const { return is_on(kind) && tools_->hub->capturing(); }
    bool is_recorded() const { return captures(&YglToolsLoggingSettings::calls); }

    template <typename... Arguments>
    void record(Arguments... arguments) const {
        record_with_data({}, arguments...);
    }

    // The data follows the arguments.
    template <typename... Arguments>
    void record_with_data(Bytes data, Arguments... arguments) const {
        record_with_padded_data(data, {}, arguments...);
    }

    template <typename... Arguments>
    void record_with_padded_data(Bytes data, Bytes padding, Arguments... arguments) const {
        if (!is_recorded()) return;
        const ArgumentWords words(slot_, arguments...);
        tools_->write(call_record_id(slot_), words.bytes(), data, padding);
    }

    void take_snapshot() const;

private:
    std::shared_ptr<YglToolsInstance> tools_ = instance_slot.find();
    Es1Slot slot_;
};

}  // namespace k17::trace::es1
